// The cube's buffers: 24 vertices (4 per face, each face with its own
// outward normal and the whole picture), 36 indices, two triangles a face.

const faces = [
  // front
  { vertices: [-1, -1, 1, 1, -1, 1, 1, 1, 1, -1, 1, 1], normal: [0, 0, 1] },
  // back
  { vertices: [-1, -1, -1, -1, 1, -1, 1, 1, -1, 1, -1, -1], normal: [0, 0, -1] },
  // top
  { vertices: [-1, 1, -1, -1, 1, 1, 1, 1, 1, 1, 1, -1], normal: [0, 1, 0] },
  // bottom
  { vertices: [-1, -1, -1, 1, -1, -1, 1, -1, 1, -1, -1, 1], normal: [0, -1, 0] },
  // right
  { vertices: [1, -1, -1, 1, 1, -1, 1, 1, 1, 1, -1, 1], normal: [1, 0, 0] },
  // left
  { vertices: [-1, -1, -1, -1, -1, 1, -1, 1, 1, -1, 1, -1], normal: [-1, 0, 0] },
];

function arrayBuffer(gl, data) {
  const buffer = gl.createBuffer();
  gl.bindBuffer(gl.ARRAY_BUFFER, buffer);
  gl.bufferData(gl.ARRAY_BUFFER, new Float32Array(data), gl.STATIC_DRAW);
  return buffer;
}

export function initBuffers(gl) {
  const positions = [], normals = [], textureCoordinates = [], indices = [];
  faces.forEach((face, f) => {
    positions.push(...face.vertices);
    for (let i = 0; i < 4; ++i) normals.push(...face.normal);
    textureCoordinates.push(0, 0, 1, 0, 1, 1, 0, 1);
    const b = 4 * f;
    indices.push(b, b + 1, b + 2, b, b + 2, b + 3);
  });
  const position = arrayBuffer(gl, positions);
  const normal = arrayBuffer(gl, normals);
  const textureCoord = arrayBuffer(gl, textureCoordinates);
  const indexBuffer = gl.createBuffer();
  gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, indexBuffer);
  gl.bufferData(gl.ELEMENT_ARRAY_BUFFER, new Uint16Array(indices), gl.STATIC_DRAW);
  return { position, normal, textureCoord, indices: indexBuffer };
}
