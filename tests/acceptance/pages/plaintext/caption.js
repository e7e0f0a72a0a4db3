// The caption shows the editor's lines; each new content is saved to
// "saved.txt" and the caption ends with the save's answer.
const editor = document.$("#editor");
let last = null, saved = "";
function dump() {
  const content = String(editor.plaintext.content);
  if (content !== last) {
    last = content;
    saved = " saved:" + editor.plaintext.save("saved.txt");
  }
  Window.this.caption = "pt: " + content.split("\r\n").join("|") + saved;
}
setInterval(dump, 100);
