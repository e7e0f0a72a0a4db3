// 4 x 4 matrices for the about window's cube, stored as 16 numbers in
// column-major order (element [4 * column + row]), the layout
// uniformMatrix4fv takes untransposed. Each function writes its result
// into `out`, which may be one of its inputs, and answers `out`.

const EPSILON = 0.000001;

function create() {
  const out = new Float32Array(16);
  out[0] = out[5] = out[10] = out[15] = 1;
  return out;
}

// The OpenGL projection: depth from -near to -far mapped to -1 ... 1; a far
// plane of Infinity (or null) makes the limit of that matrix.
function perspective(out, fovy, aspect, near, far) {
  const f = 1.0 / Math.tan(fovy / 2);
  out.fill(0);
  out[0] = f / aspect;
  out[5] = f;
  out[11] = -1;
  if (far != null && far !== Infinity) {
    const nf = 1 / (near - far);
    out[10] = (far + near) * nf;
    out[14] = 2 * far * near * nf;
  } else {
    out[10] = -1;
    out[14] = -2 * near;
  }
  return out;
}

// a x translation(v)
function translate(out, a, v) {
  const [x, y, z] = v;
  if (out !== a) for (let i = 0; i < 12; ++i) out[i] = a[i];
  for (let r = 0; r < 4; ++r) out[12 + r] = a[r] * x + a[4 + r] * y + a[8 + r] * z + a[12 + r];
  return out;
}

// a x rotation by `rad` about `axis` (normalised here); null for an axis
// too short to have a direction.
function rotate(out, a, rad, axis) {
  let [x, y, z] = axis;
  let len = Math.hypot(x, y, z);
  if (len < EPSILON) return null;
  len = 1 / len;
  x *= len;
  y *= len;
  z *= len;
  const s = Math.sin(rad), c = Math.cos(rad), t = 1 - c;
  // the rotation's upper 3 x 3, column-major
  const b = [
    x * x * t + c, y * x * t + z * s, z * x * t - y * s,
    x * y * t - z * s, y * y * t + c, z * y * t + x * s,
    x * z * t + y * s, y * z * t - x * s, z * z * t + c,
  ];
  const m = Array.from(a.slice(0, 12));
  for (let col = 0; col < 3; ++col)
    for (let r = 0; r < 4; ++r)
      out[4 * col + r] = m[r] * b[3 * col] + m[4 + r] * b[3 * col + 1] + m[8 + r] * b[3 * col + 2];
  if (out !== a) for (let i = 12; i < 16; ++i) out[i] = a[i];
  return out;
}

// The inverse by cofactors; null for a singular matrix.
function invert(out, a) {
  const [a00, a01, a02, a03, a10, a11, a12, a13, a20, a21, a22, a23, a30, a31, a32, a33] = a;
  const b00 = a00 * a11 - a01 * a10, b01 = a00 * a12 - a02 * a10, b02 = a00 * a13 - a03 * a10;
  const b03 = a01 * a12 - a02 * a11, b04 = a01 * a13 - a03 * a11, b05 = a02 * a13 - a03 * a12;
  const b06 = a20 * a31 - a21 * a30, b07 = a20 * a32 - a22 * a30, b08 = a20 * a33 - a23 * a30;
  const b09 = a21 * a32 - a22 * a31, b10 = a21 * a33 - a23 * a31, b11 = a22 * a33 - a23 * a32;
  let det = b00 * b11 - b01 * b10 + b02 * b09 + b03 * b08 - b04 * b07 + b05 * b06;
  if (!det) return null;
  det = 1.0 / det;
  out[0] = (a11 * b11 - a12 * b10 + a13 * b09) * det;
  out[1] = (a02 * b10 - a01 * b11 - a03 * b09) * det;
  out[2] = (a31 * b05 - a32 * b04 + a33 * b03) * det;
  out[3] = (a22 * b04 - a21 * b05 - a23 * b03) * det;
  out[4] = (a12 * b08 - a10 * b11 - a13 * b07) * det;
  out[5] = (a00 * b11 - a02 * b08 + a03 * b07) * det;
  out[6] = (a32 * b02 - a30 * b05 - a33 * b01) * det;
  out[7] = (a20 * b05 - a22 * b02 + a23 * b01) * det;
  out[8] = (a10 * b10 - a11 * b08 + a13 * b06) * det;
  out[9] = (a01 * b08 - a00 * b10 - a03 * b06) * det;
  out[10] = (a30 * b04 - a31 * b02 + a33 * b00) * det;
  out[11] = (a21 * b02 - a20 * b04 - a23 * b00) * det;
  out[12] = (a11 * b07 - a10 * b09 - a12 * b06) * det;
  out[13] = (a00 * b09 - a01 * b07 + a02 * b06) * det;
  out[14] = (a31 * b01 - a30 * b03 - a32 * b00) * det;
  out[15] = (a20 * b03 - a21 * b01 + a22 * b00) * det;
  return out;
}

function transpose(out, a) {
  const m = Array.from(a);
  for (let c = 0; c < 4; ++c) for (let r = 0; r < 4; ++r) out[4 * c + r] = m[4 * r + c];
  return out;
}

export const mat4 = { create, perspective, translate, rotate, invert, transpose };
