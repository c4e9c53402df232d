// One element made from data: its text set as textContent, never as HTML,
// so that whatever a link or a manifest holds is shown as the words it is.
export function element(tag, text, attributes = {}) {
  const node = document.createElement(tag);
  if (text) {
    node.textContent = text;
  }
  for (const [name, value] of Object.entries(attributes)) {
    node.setAttribute(name, value);
  }
  return node;
}
