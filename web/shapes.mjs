// The workshop's shapes: the cells a line, a rectangle or a flood fill
// covers on a grid of w x h cells kept row by row. Pure; node's tests use it.

// The cells of a line from (x0, y0) to (x1, y1), both ends included
// (Bresenham's, so that every step touches a neighbour).
export function lineCells(x0, y0, x1, y1) {
  const cells = [];
  const dx = Math.abs(x1 - x0);
  const dy = -Math.abs(y1 - y0);
  const sx = x0 < x1 ? 1 : -1;
  const sy = y0 < y1 ? 1 : -1;
  let err = dx + dy;
  for (;;) {
    cells.push([x0, y0]);
    if (x0 === x1 && y0 === y1) {
      return cells;
    }
    const e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y0 += sy;
    }
  }
}

// The cells of the rectangle with corners a and b: its outline, or all of
// it when filled.
export function rectCells(a, b, filled) {
  const cells = [];
  const [x0, x1] = [Math.min(a[0], b[0]), Math.max(a[0], b[0])];
  const [y0, y1] = [Math.min(a[1], b[1]), Math.max(a[1], b[1])];
  for (let x = x0; x <= x1; ++x) {
    for (let y = y0; y <= y1; ++y) {
      if (filled || x === x0 || x === x1 || y === y0 || y === y1) {
        cells.push([x, y]);
      }
    }
  }
  return cells;
}

// The cells a tool that draws a shape from `from` to `to` covers.
export function shapeCells(tool, from, to) {
  if (tool === 'line') {
    return lineCells(from[0], from[1], to[0], to[1]);
  }
  return rectCells(from, to, tool === 'fill-rect');
}

// Sets cells of grid (w cells a row) to value; true when any changed.
export function paintCells(grid, w, cells, value) {
  let changed = false;
  for (const [x, y] of cells) {
    if (grid[y * w + x] !== value) {
      grid[y * w + x] = value;
      changed = true;
    }
  }
  return changed;
}

// Four-way flood fill of the region of equal cells around (x, y) with
// value; true when anything changed.
export function floodFill(grid, w, h, x, y, value) {
  const from = grid[y * w + x];
  if (from === value) {
    return false;
  }
  const todo = [y * w + x];
  grid[y * w + x] = value;
  while (todo.length > 0) {
    const k = todo.pop();
    const kx = k % w;
    for (const n of [kx > 0 ? k - 1 : -1, kx < w - 1 ? k + 1 : -1, k - w, k + w]) {
      if (n >= 0 && n < w * h && grid[n] === from) {
        grid[n] = value;
        todo.push(n);
      }
    }
  }
  return true;
}

// A new level: all floor, or floor inside a border of wall.
export function newLevel(w, h, floor, wall) {
  const grid = new Int32Array(w * h).fill(floor);
  if (wall !== null) {
    paintCells(grid, w, rectCells([0, 0], [w - 1, h - 1], false), wall);
  }
  return grid;
}
