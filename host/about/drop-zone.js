// Makes an element a drop target for files whose paths match a list of
// masks: the element's "accept-drop" attribute, else `accept`, else "*".
// Masks are separated by ";"; in each, "*" stands for any run of
// characters and "?" for at most one, the rest is regular-expression text.
// Dropped files go to `ondrop` as a list, or without one in a bubbling
// "file-drop" event whose detail is that list.

function masksToPatterns(masks) {
  return masks
    .split(";")
    .filter((mask) => mask.length)
    .map((mask) => new RegExp(mask.replace(/\*/g, ".*").replace(/\?/g, ".?")));
}

function filesOf(data) {
  if (Array.isArray(data)) return data;
  return data === undefined || data === null ? [] : [data];
}

export function DropZone(params = {}) {
  const container = params.container ?? this;
  if (!(container instanceof Element)) throw "no container";
  const masks = container.getAttribute("accept-drop") || params.accept || "*";
  const patterns = masksToPatterns(masks);
  const ondrop = params.ondrop;
  let files = null;

  const passes = (path) => patterns.some((re) => re.test(path));

  container.on("dragaccept", (evt) => {
    const detail = evt.detail;
    if (!detail || detail.dataType !== "file") return false;
    const passing = filesOf(detail.data).filter((f) => passes(String(f)));
    if (!passing.length) return false;
    files = passing;
    return true;
  });
  container.on("dragenter", () => {
    container.classList.add("allow-drop");
    return true;
  });
  container.on("dragleave", () => {
    container.classList.remove("allow-drop");
    return true;
  });
  container.on("drag", () => true);
  container.on("drop", () => {
    container.classList.remove("allow-drop");
    if (files) {
      const dropped = files;
      files = null;
      if (ondrop) ondrop(dropped);
      else container.post(new Event("file-drop", { bubbles: true, detail: dropped }));
    }
    return true;
  });
}
