// Painting the workshop's grid with one pointer (mouse, finger or pen) or
// from the keyboard. A stroke, a shape or a fill is one step of history,
// whatever happens during it, and a cancelled pencil stroke is taken back
// whole. Two fingers or more never paint: they zoom and pan the grid
// (grid-gesture.mjs), and a stroke that a second finger joins is taken back.
// A finger fills or picks when it is lifted, so that the first finger of a
// pinch has done nothing yet.
//
// The keyboard: the grid takes the focus; the arrows move its cell (Shift:
// 8 cells at a time), Space or Enter paints there with the tool (a shape
// takes two presses: its start, then its end), Esc drops a shape begun.
import { doc } from './doc.mjs';
import { cellThroughView, createFingers } from './grid-gesture.mjs';
import { floodFill, lineCells, paintCells, shapeCells } from './shapes.mjs';

let canvas = null;
let W = 0;
let H = 0;
let hooks = null;
let stroke = null; // the pointer gesture in progress
let fingers = null; // the touches on the grid

// hooks: render(), committed(before) after a step changed the grid,
// pick(value), showCell([x, y], spoken), ready().
export function setUpGridInput(grid, width, height, pageHooks) {
  [canvas, W, H, hooks] = [grid, width, height, pageHooks];
  fingers = createFingers(canvas, W, H, { began: takeBack, changed: () => hooks.render() });
  canvas.addEventListener('pointerdown', pointerDown);
  canvas.addEventListener('pointermove', pointerMove);
  canvas.addEventListener('pointerup', (event) => endStroke(event, true));
  canvas.addEventListener('pointercancel', (event) => endStroke(event, false));
  canvas.addEventListener('keydown', keyDown);
  canvas.addEventListener('focus', () => {
    hooks.render();
    hooks.showCell(doc.cursor, true);
  });
  canvas.addEventListener('blur', () => hooks.render());
}

const at = ([x, y]) => doc.grid[y * W + x];

// A click or a key press at cell: pick, fill or the pencil's one cell.
function actAt(cell) {
  if (doc.tool === 'pick') {
    hooks.pick(at(cell));
    return true;
  }
  if (doc.tool === 'fill') {
    const before = doc.grid.slice();
    if (floodFill(doc.grid, W, H, cell[0], cell[1], doc.paintValue)) {
      hooks.committed(before);
    }
    return true;
  }
  return false;
}

function preview(from, to) {
  doc.preview = doc.grid.slice();
  paintCells(doc.preview, W, shapeCells(doc.tool, from, to), doc.paintValue);
  hooks.render();
}

function commitShape(from, to) {
  doc.preview = null;
  const before = doc.grid.slice();
  if (paintCells(doc.grid, W, shapeCells(doc.tool, from, to), doc.paintValue)) {
    hooks.committed(before);
  } else {
    hooks.render();
  }
}

const cellAt = (event) => cellThroughView(canvas, W, H, event.clientX, event.clientY);

// What the stroke in progress did is undone, as if it never began.
function takeBack() {
  if (stroke === null) {
    return;
  }
  if (stroke.before) {
    doc.grid = stroke.before;
  }
  doc.preview = null;
  stroke = null;
  hooks.render();
}

function pointerDown(event) {
  event.preventDefault();
  if (event.button !== 0 || stroke !== null || !hooks.ready() || (event.pointerType === 'touch' && fingers.active)) {
    return; // one pointer paints at a time, and no finger of a gesture
  }
  canvas.focus({ preventScroll: true });
  const cell = cellAt(event);
  doc.cursor = cell;
  if (event.pointerType === 'touch' && (doc.tool === 'fill' || doc.tool === 'pick')) {
    stroke = { id: event.pointerId, tap: cell };
    return;
  }
  if (actAt(cell)) {
    return;
  }
  canvas.setPointerCapture(event.pointerId);
  stroke = { id: event.pointerId, from: cell, last: cell, before: doc.grid.slice() };
  if (doc.tool === 'pencil') {
    paintCells(doc.grid, W, [cell], doc.paintValue);
    hooks.render();
  } else {
    preview(cell, cell);
  }
}

function pointerMove(event) {
  const cell = cellAt(event);
  hooks.showCell(cell, false);
  if (stroke === null || event.pointerId !== stroke.id || stroke.tap) {
    return;
  }
  if (doc.tool === 'pencil') {
    if (paintCells(doc.grid, W, lineCells(...stroke.last, ...cell), doc.paintValue)) {
      hooks.render();
    }
  } else {
    preview(stroke.from, cell);
  }
  stroke.last = cell;
}

function endStroke(event, commit) {
  if (stroke === null || event.pointerId !== stroke.id) {
    return;
  }
  const done = stroke;
  stroke = null;
  if (done.tap) {
    if (commit) {
      actAt(done.tap);
    }
  } else if (doc.tool !== 'pencil') {
    if (commit) {
      commitShape(done.from, cellAt(event));
    } else {
      doc.preview = null;
      hooks.render();
    }
  } else if (!commit) {
    doc.grid = done.before;
    hooks.render();
  } else if (done.before.some((v, k) => v !== doc.grid[k])) {
    hooks.committed(done.before);
  }
}

const MOVES = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };
function keyDown(event) {
  if (event.ctrlKey || event.metaKey || event.altKey) {
    return;
  }
  const move = MOVES[event.key];
  if (move) {
    const step = event.shiftKey ? 8 : 1;
    doc.cursor = [Math.min(W - 1, Math.max(0, doc.cursor[0] + move[0] * step)),
      Math.min(H - 1, Math.max(0, doc.cursor[1] + move[1] * step))];
    if (doc.anchor) {
      preview(doc.anchor, doc.cursor);
    } else {
      hooks.render();
    }
    hooks.showCell(doc.cursor, true);
  } else if (event.key === ' ' || event.key === 'Enter') {
    keyPaint();
  } else if (event.key === 'Escape' && doc.anchor) {
    doc.anchor = null;
    doc.preview = null;
    hooks.render();
  } else {
    return;
  }
  event.preventDefault();
}

function keyPaint() {
  if (actAt(doc.cursor)) {
    hooks.showCell(doc.cursor, true);
    return;
  }
  if (doc.tool === 'pencil') {
    const before = doc.grid.slice();
    if (paintCells(doc.grid, W, [doc.cursor], doc.paintValue)) {
      hooks.committed(before);
    }
  } else if (doc.anchor === null) {
    doc.anchor = doc.cursor;
    preview(doc.anchor, doc.cursor);
  } else {
    const from = doc.anchor;
    doc.anchor = null;
    commitShape(from, doc.cursor);
  }
  hooks.showCell(doc.cursor, true);
}

