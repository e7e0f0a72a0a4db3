// The caption shows the editor's value: the markup of its content
// document's body.
const editor = document.$("#editor");
function dump() {
  const v = String(editor.value).replace(/\s+/g, " ");
  const m = /<body>(.*)<\/body>/.exec(v);
  Window.this.caption = "rt: " + (m ? m[1] : v).trim();
}
setInterval(dump, 100);
