// The workshop's document: the one object holding the level being edited and
// the page's choices about it. The other modules read and change it; the
// page (editor.mjs) redraws after each change. The browser tests import this
// module to read the grid as the game reads it.
import { History } from './history.mjs';

export const doc = {
  grid: new Int32Array(0), // the cells, row by row, as the game reads them
  sourceBytes: null, // the bytes the grid was read from, until the first edit
  history: new History(200),
  tool: 'pencil', // pencil, line, rect, fill-rect, fill, pick
  paintValue: 8,
  overlays: { car: true, status: true, score: true, gaps: true, lint: true },
  lint: { errors: 0, warnings: 0, findings: [] },
  selected: -1, // the finding whose cell is highlighted
  cursor: [1, 1], // the keyboard's cell
  anchor: null, // where a shape drawn from the keyboard starts
  preview: null, // the grid with the shape in progress, while one is drawn
  view: { zoom: 1, x: 0, y: 0 }, // the grid's zoom and the cell at its top left (grid-gesture.mjs)
};

// The grid as a plain array (for the tests and for comparisons).
export const cells = () => Array.from(doc.grid);
