// The boxes a page reports in its caption: "name left top right bottom"
// in window coordinates, for the test to aim its clicks and read places.
export const edges = (e) => {
  const r = e.getBoundingClientRect();
  return [r.left, r.top, r.right, r.bottom].map(Math.round).join(" ");
};
export const report = (names, extra) => {
  const parts = names.map((n) => `${n} ${edges(document.$("#" + n))}`);
  Window.this.caption = parts.join(" ") + (extra ? " | " + extra() : "");
};
