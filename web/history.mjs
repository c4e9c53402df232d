// The workshop's undo and redo: whole grids before and after each step, at
// most `limit` steps back. One step is whatever the page records as one: a
// stroke, a shape, a fill, a file or a link opened.
export class History {
  constructor(limit) {
    this.limit = limit;
    this.undos = [];
    this.redos = [];
  }

  // The grid as it was before a step that has now been taken.
  record(before) {
    this.undos.push(before);
    if (this.undos.length > this.limit) {
      this.undos.shift();
    }
    this.redos = [];
  }

  // The grid to show instead of current, or null when there is nothing.
  undo(current) {
    return this.#step(this.undos, this.redos, current);
  }

  redo(current) {
    return this.#step(this.redos, this.undos, current);
  }

  get canUndo() {
    return this.undos.length > 0;
  }

  get canRedo() {
    return this.redos.length > 0;
  }

  #step(from, to, current) {
    if (from.length === 0) {
      return null;
    }
    to.push(current);
    return from.pop();
  }
}
