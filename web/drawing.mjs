// Draws the workshop's grid, zoomed as doc.view says: the cells in the
// game's own colours, 8 canvas pixels a cell as the game enlarges, and the
// overlays (the car's start, the
// status line and score, gaps in the border, lint's cells, the keyboard's
// cell).
import { doc } from './doc.mjs';

const PX = 8;

let canvas = null;
let ctx = null;
let W = 0;
let H = 0;
let palette = null;
let layout = null;
let picture = null; // one canvas pixel a cell, enlarged onto the grid
let pictureCtx = null;

// Returns render() for the grid's canvas and the checker's palette and
// layout facts.
export function createDrawing(grid, checker) {
  canvas = grid;
  ({ W, H, palette, layout } = checker);
  ctx = canvas.getContext('2d');
  picture = document.createElement('canvas');
  picture.width = W;
  picture.height = H;
  pictureCtx = picture.getContext('2d');
  return render;
}

function box(x, y, w, h, colour, width, dash = []) {
  ctx.save();
  ctx.strokeStyle = colour;
  ctx.lineWidth = width;
  ctx.setLineDash(dash);
  ctx.strokeRect(x * PX + width / 2, y * PX + width / 2, w * PX - width, h * PX - width);
  ctx.restore();
}

function shade(x, y, w, h, colour) {
  ctx.fillStyle = colour;
  ctx.fillRect(x * PX, y * PX, w * PX, h * PX);
}

function gaps(grid) {
  for (let x = 0; x < W; ++x) {
    for (let y = 0; y < H; ++y) {
      const edge = x === 0 || y === 0 || x === W - 1 || y === H - 1;
      if (edge && grid[y * W + x] === 1) {
        shade(x, y, 1, 1, 'rgba(255,0,255,0.75)');
      }
    }
  }
}

function findings() {
  doc.lint.findings.forEach((f, index) => {
    if (f.cell >= 0 && f.cell < W * H && index !== doc.selected) {
      box(f.cell % W, Math.floor(f.cell / W), 1, 1, f.severity === 'error' ? '#f55' : '#fc5', 2);
    }
  });
  const chosen = doc.lint.findings[doc.selected];
  if (chosen && chosen.cell >= 0 && chosen.cell < W * H) {
    const [cx, cy] = [chosen.cell % W, Math.floor(chosen.cell / W)];
    box(cx - 1, cy - 1, 3, 3, '#fff', 2);
    box(cx, cy, 1, 1, '#f00', 3);
  }
}

function overlays(grid, withCursor) {
  const o = doc.overlays;
  if (o.status) {
    shade(0, 0, layout.statusCells, 1, 'rgba(255,255,255,0.35)');
    box(0, 0, layout.statusCells, 1, '#fff', 1, [3, 3]);
  }
  if (o.score) {
    box(layout.scoreX, layout.scoreY, layout.scoreDigits * layout.glyph, layout.glyph, '#ff5', 2, [4, 3]);
  }
  if (o.car) {
    box(layout.carX, layout.carY, layout.carSize, layout.carSize, '#5f5', 2);
  }
  if (o.gaps) {
    gaps(grid);
  }
  if (o.lint) {
    findings();
  }
  if (withCursor) {
    const [x, y] = doc.cursor;
    box(x - 1, y - 1, 3, 3, '#000', 3);
    box(x - 1, y - 1, 3, 3, '#ff0', 2);
  }
}

// Draws the document's grid, or its preview while a shape is drawn.
function render() {
  const grid = doc.preview ?? doc.grid;
  const image = pictureCtx.createImageData(W, H);
  for (let k = 0; k < W * H; ++k) {
    const p = palette[grid[k] > 0 ? grid[k] & 0xff : 0];
    image.data.set([p[0], p[1], p[2], 255], k * 4);
  }
  pictureCtx.putImageData(image, 0, 0);
  const { zoom, x, y } = doc.view;
  ctx.setTransform(zoom, 0, 0, zoom, -x * PX * zoom, -y * PX * zoom);
  ctx.imageSmoothingEnabled = false;
  ctx.drawImage(picture, 0, 0, W * PX, H * PX);
  overlays(grid, document.activeElement === canvas);
  ctx.setTransform(1, 0, 0, 1, 0, 0);
}
