// The workshop's keys outside the grid (the grid's own, the cell cursor, are
// grid-input.mjs's): Ctrl+Z undoes, Ctrl+Y or Ctrl+Shift+Z redoes, and a
// letter chooses a tool. Keys typed into a field are the field's. Called
// once by editor.mjs; undoOrRedo('undo' | 'redo') and chooseTool(name) are
// its own.
export function setUpShortcuts({ undoOrRedo, chooseTool }) {
  document.addEventListener('keydown', (event) => {
    if (event.target instanceof HTMLInputElement) {
      return;
    }
    const key = event.key.toLowerCase();
    if (event.ctrlKey || event.metaKey) {
      if (key === 'z' && !event.shiftKey) {
        undoOrRedo('undo');
      } else if (key === 'y' || (key === 'z' && event.shiftKey)) {
        undoOrRedo('redo');
      } else {
        return;
      }
      event.preventDefault();
      return;
    }
    const tools = { p: 'pencil', l: 'line', r: event.shiftKey ? 'fill-rect' : 'rect', f: 'fill', i: 'pick' };
    if (tools[key] && !event.altKey) {
      chooseTool(tools[key]);
    }
  });
}
