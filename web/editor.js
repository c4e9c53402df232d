// The level workshop: paint a level on the 80 x 60 grid, check it with the
// game's own lint, save it as lev1.dat, play it in the game page at once and
// share it as a level link.
//
// The grid is always what the game would read: files and links go through
// the game's own reader, compiled to WebAssembly in carblast-check.wasm, and
// lint's findings come from the same build. Nothing read from a file or a
// link is ever inserted as HTML.
import { markFromEditor } from './game-level.mjs';
import * as LevelLink from './level-link.mjs';

(function () {
  let W = 80;
  let H = 60;
  let CELLS = W * H;
  let PX = 8; // canvas pixels per cell, as the game enlarges
  // The status line covers text columns 1 to 38 of the top row, whatever
  // the car's position: canvas cells (0, 0) to (37, 0) never show.
  let STATUS_CELLS = 38;
  let SCORE_DIGITS = 4; // 4800 cells at most can be blasted
  let GLYPH = 5;
  let STORE = 'carblast.workshop.level';
  const UNDO_LIMIT = 200;
  let keptWarned = false; // the player was told that the level cannot be kept

  let COLOUR_NAMES = ['black', 'blue', 'green', 'cyan', 'red', 'magenta', 'brown', 'light grey',
    'dark grey', 'light blue', 'light green', 'light cyan', 'light red', 'light magenta',
    'yellow', 'white'];

  // What a level maker paints with: floor, the two kinds of invisible wall
  // and the fourteen colours a visible wall can have.
  let PALETTE = [
    { value: 1, label: 'floor', help: 'the car drives and shots fly over it' },
    { value: 0, label: 'invisible wall', help: 'blocks like a wall, shows black (0, as a missing number reads)' },
    { value: -1, label: 'invisible wall (−1)', help: 'blocks like a wall, shows black; a negative value marks it as meant' },
  ];
  for (let c = 2; c < 16; ++c) {
    PALETTE.push({ value: c, label: 'wall: ' + COLOUR_NAMES[c], help: 'a wall in colour ' + c });
  }

  let $ = function (id) { return document.getElementById(id); };
  let canvas = $('grid');
  let ctx = canvas.getContext('2d');
  let picture = document.createElement('canvas');
  picture.width = W;
  picture.height = H;
  let pictureCtx = picture.getContext('2d');

  let check = null;   // the WebAssembly checker
  let api = null;
  let palette = null; // 256 x [r, g, b], the game's own
  let layout = null;  // car start, car size, score cell

  let grid = new Int32Array(CELLS);
  let sourceBytes = null; // the bytes the grid was read from, until the first edit
  let undoStack = [];
  let redoStack = [];
  let tool = 'pencil';
  let paintValue = 8;
  let overlays = { car: true, status: true, score: true, gaps: true, lint: true };
  let findings = [];
  let selected = -1; // the finding whose cell is highlighted
  let stroke = null;  // the pointer gesture in progress

  // ---- the checker -------------------------------------------------------

  function withBytes(bytes, use) {
    let at = check._malloc(Math.max(1, bytes.length));
    check.HEAPU8.set(bytes, at);
    try {
      return use(at, bytes.length);
    } finally {
      check._free(at);
    }
  }

  // The 4800 cells the game reads from bytes, row by row.
  function readLevel(bytes) {
    return withBytes(bytes, function (at, size) {
      let cells = api.readLevel(at, size) >> 2;
      return new Int32Array(check.HEAP32.buffer.slice(cells * 4, (cells + CELLS) * 4));
    });
  }

  function lint(bytes) {
    let text = withBytes(bytes, function (at, size) {
      return check.UTF8ToString(api.lintLevel(at, size));
    });
    let lines = text.split('\n');
    let head = lines[0].split('\t');
    let list = [];
    for (let k = 1; k < lines.length; ++k) {
      if (lines[k] === '') {
        continue;
      }
      let f = lines[k].split('\t');
      list.push({ line: +f[0], column: +f[1], severity: f[2], cell: +f[3], message: f.slice(4).join('\t') });
    }
    return { errors: +head[0], warnings: +head[1], findings: list };
  }

  // The shipped layout: 60 lines of 80 comma-separated numbers, LF ends.
  function levelText(cells) {
    let rows = [];
    for (let y = 0; y < H; ++y) {
      rows.push(Array.prototype.join.call(cells.subarray(y * W, y * W + W), ','));
    }
    return rows.join('\n') + '\n';
  }

  function levelBytes(cells) {
    return new TextEncoder().encode(levelText(cells));
  }

  // ---- drawing -----------------------------------------------------------

  // The palette index the game's canvas keeps for a cell: nothing drawn for
  // 0 and less, otherwise the value's low 8 bits.
  function shownIndex(v) {
    return v > 0 ? v & 0xFF : 0;
  }

  function colourCss(index) {
    let p = palette[index];
    return 'rgb(' + p[0] + ',' + p[1] + ',' + p[2] + ')';
  }

  function render(cells) {
    cells = cells || grid;
    let image = pictureCtx.createImageData(W, H);
    for (let k = 0; k < CELLS; ++k) {
      let p = palette[shownIndex(cells[k])];
      image.data[k * 4] = p[0];
      image.data[k * 4 + 1] = p[1];
      image.data[k * 4 + 2] = p[2];
      image.data[k * 4 + 3] = 255;
    }
    pictureCtx.putImageData(image, 0, 0);
    ctx.imageSmoothingEnabled = false;
    ctx.drawImage(picture, 0, 0, W * PX, H * PX);
    drawOverlays(cells);
  }

  function box(x, y, w, h, colour, width, dash) {
    ctx.save();
    ctx.strokeStyle = colour;
    ctx.lineWidth = width;
    ctx.setLineDash(dash || []);
    ctx.strokeRect(x * PX + width / 2, y * PX + width / 2, w * PX - width, h * PX - width);
    ctx.restore();
  }

  function shade(x, y, w, h, colour) {
    ctx.fillStyle = colour;
    ctx.fillRect(x * PX, y * PX, w * PX, h * PX);
  }

  function drawOverlays(cells) {
    if (overlays.status) {
      shade(0, 0, STATUS_CELLS, 1, 'rgba(255,255,255,0.35)');
      box(0, 0, STATUS_CELLS, 1, '#fff', 1, [3, 3]);
    }
    if (overlays.score) {
      box(layout.scoreX, layout.scoreY, SCORE_DIGITS * GLYPH, GLYPH, '#ff5', 2, [4, 3]);
    }
    if (overlays.car) {
      box(layout.carX, layout.carY, layout.carSize, layout.carSize, '#5f5', 2);
    }
    if (overlays.gaps) {
      for (let x = 0; x < W; ++x) {
        for (let y = 0; y < H; ++y) {
          let edge = x === 0 || y === 0 || x === W - 1 || y === H - 1;
          if (edge && cells[y * W + x] === 1) {
            shade(x, y, 1, 1, 'rgba(255,0,255,0.75)');
          }
        }
      }
    }
    if (overlays.lint) {
      findings.forEach(function (f, index) {
        if (f.cell >= 0 && f.cell < CELLS && index !== selected) {
          box(f.cell % W, Math.floor(f.cell / W), 1, 1, f.severity === 'error' ? '#f55' : '#fc5', 2);
        }
      });
    }
    let chosen = findings[selected];
    if (chosen && chosen.cell >= 0 && chosen.cell < CELLS) {
      let cx = chosen.cell % W;
      let cy = Math.floor(chosen.cell / W);
      box(cx - 1, cy - 1, 3, 3, '#fff', 2);
      box(cx, cy, 1, 1, '#f00', 3);
    }
  }

  // ---- checking and keeping ----------------------------------------------

  function plural(n, one, many) {
    return n + ' ' + (n === 1 ? one : many);
  }

  function relint() {
    let result = lint(sourceBytes || levelBytes(grid));
    findings = result.findings;
    selected = -1;
    let list = $('findings');
    list.replaceChildren();
    findings.forEach(function (f, index) {
      let item = document.createElement('li');
      let button = document.createElement('button');
      button.type = 'button';
      button.className = f.severity;
      let where = f.cell >= 0 && f.cell < CELLS
        ? ' — cell (' + (f.cell % W) + ', ' + Math.floor(f.cell / W) + ')' : '';
      button.textContent = 'line ' + f.line + ', column ' + f.column + where + ': ' + f.severity + ': ' + f.message;
      button.addEventListener('click', function () {
        selected = selected === index ? -1 : index;
        list.querySelectorAll('button').forEach(function (b, k) {
          b.setAttribute('aria-current', String(k === selected));
        });
        render();
      });
      item.appendChild(button);
      list.appendChild(item);
    });
    let errors = result.errors;
    let warnings = result.warnings;
    let of = sourceBytes ? 'As opened: ' : '';
    $('lint-summary').textContent = errors + warnings === 0
      ? of + 'no findings: carblast-check lint --strict accepts this level.'
      : of + plural(errors, 'error', 'errors') + ' and ' + plural(warnings, 'warning', 'warnings') +
        (sourceBytes ? ' (Save writes the grid in the shipped layout, which mends the layout ones).' : '.');
    render();
  }

  function keep() {
    try {
      localStorage.setItem(STORE, levelText(grid));
      keptWarned = false;
    } catch {
      // Private windows and full storage keep nothing; the page still works,
      // and says so once, so that the player saves the level instead.
      if (!keptWarned) {
        keptWarned = true;
        say('This browser cannot keep your level (its storage is full or turned off): ' +
          'use Save to keep it in a file.', true);
      }
    }
  }

  function say(text, refused) {
    let message = $('message');
    message.textContent = text;
    message.classList.toggle('refused', Boolean(refused));
  }

  // ---- editing -----------------------------------------------------------

  function updateHistoryButtons() {
    $('undo').disabled = undoStack.length === 0;
    $('redo').disabled = redoStack.length === 0;
  }

  function remember() {
    undoStack.push(grid.slice());
    if (undoStack.length > UNDO_LIMIT) {
      undoStack.shift();
    }
    redoStack = [];
    updateHistoryButtons();
  }

  function edited() {
    sourceBytes = null;
    keep();
    relint();
    updateHistoryButtons();
  }

  function undo() {
    if (undoStack.length === 0) {
      return;
    }
    redoStack.push(grid);
    grid = undoStack.pop();
    edited();
  }

  function redo() {
    if (redoStack.length === 0) {
      return;
    }
    undoStack.push(grid);
    grid = redoStack.pop();
    edited();
  }

  // Replaces the whole grid, undoably. A file or a link (fromOutside) is
  // linted as its own text until the first edit, so that its line and column
  // numbers are the file's.
  function load(bytes, undoable, fromOutside) {
    if (undoable) {
      remember();
    }
    grid = readLevel(bytes);
    sourceBytes = fromOutside ? bytes : null;
    keep();
    relint();
    updateHistoryButtons();
  }

  function lineCells(x0, y0, x1, y1) {
    let cells = [];
    let dx = Math.abs(x1 - x0);
    let dy = -Math.abs(y1 - y0);
    let sx = x0 < x1 ? 1 : -1;
    let sy = y0 < y1 ? 1 : -1;
    let err = dx + dy;
    for (;;) {
      cells.push([x0, y0]);
      if (x0 === x1 && y0 === y1) {
        return cells;
      }
      let e2 = 2 * err;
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

  function rectCells(a, b, filled) {
    let cells = [];
    let x0 = Math.min(a[0], b[0]);
    let x1 = Math.max(a[0], b[0]);
    let y0 = Math.min(a[1], b[1]);
    let y1 = Math.max(a[1], b[1]);
    for (let x = x0; x <= x1; ++x) {
      for (let y = y0; y <= y1; ++y) {
        if (filled || x === x0 || x === x1 || y === y0 || y === y1) {
          cells.push([x, y]);
        }
      }
    }
    return cells;
  }

  function shapeCells(from, to) {
    if (tool === 'line') {
      return lineCells(from[0], from[1], to[0], to[1]);
    }
    return rectCells(from, to, tool === 'fill-rect');
  }

  function paint(cells, target) {
    let changed = false;
    cells.forEach(function (cell) {
      let k = cell[1] * W + cell[0];
      if (target[k] !== paintValue) {
        target[k] = paintValue;
        changed = true;
      }
    });
    return changed;
  }

  // Four-way flood fill of the region of equal cells around (x, y).
  function floodFill(x, y) {
    let from = grid[y * W + x];
    if (from === paintValue) {
      return false;
    }
    remember();
    let todo = [y * W + x];
    grid[y * W + x] = paintValue;
    while (todo.length > 0) {
      let k = todo.pop();
      let kx = k % W;
      let neighbours = [kx > 0 ? k - 1 : -1, kx < W - 1 ? k + 1 : -1, k - W, k + W];
      neighbours.forEach(function (n) {
        if (n >= 0 && n < CELLS && grid[n] === from) {
          grid[n] = paintValue;
          todo.push(n);
        }
      });
    }
    return true;
  }

  function meaning(v) {
    if (v === 1) {
      return 'floor';
    }
    if (v <= 0) {
      return 'invisible wall';
    }
    if (v < 16) {
      return 'wall: ' + COLOUR_NAMES[v];
    }
    return 'wall in colour ' + (v & 0xFF) + ' of the wider palette';
  }

  function cellAt(event) {
    let r = canvas.getBoundingClientRect();
    let x = Math.floor((event.clientX - r.left) / r.width * W);
    let y = Math.floor((event.clientY - r.top) / r.height * H);
    return [Math.min(W - 1, Math.max(0, x)), Math.min(H - 1, Math.max(0, y))];
  }

  function showCell(cell) {
    let v = grid[cell[1] * W + cell[0]];
    $('cell-info').textContent = 'cell (' + cell[0] + ', ' + cell[1] + '): ' + v + ', ' + meaning(v) +
      ' — line ' + (cell[1] + 1) + ' of the saved file';
  }

  canvas.addEventListener('pointerdown', function (event) {
    if (event.button !== 0 || check === null) {
      return;
    }
    event.preventDefault();
    canvas.setPointerCapture(event.pointerId);
    let cell = cellAt(event);
    if (tool === 'pick') {
      choose(grid[cell[1] * W + cell[0]]);
      return;
    }
    if (tool === 'fill') {
      if (floodFill(cell[0], cell[1])) {
        edited();
      }
      return;
    }
    stroke = { id: event.pointerId, from: cell, last: cell, before: grid.slice(), changed: false };
    if (tool === 'pencil') {
      stroke.changed = paint([cell], grid);
      render();
    } else {
      let preview = grid.slice();
      paint(shapeCells(cell, cell), preview);
      render(preview);
    }
  });

  canvas.addEventListener('pointermove', function (event) {
    let cell = cellAt(event);
    showCell(cell);
    if (stroke === null || event.pointerId !== stroke.id) {
      return;
    }
    if (tool === 'pencil') {
      if (paint(lineCells(stroke.last[0], stroke.last[1], cell[0], cell[1]), grid)) {
        stroke.changed = true;
        render();
      }
    } else {
      let preview = grid.slice();
      paint(shapeCells(stroke.from, cell), preview);
      render(preview);
    }
    stroke.last = cell;
  });

  function endStroke(event, commit) {
    if (stroke === null || event.pointerId !== stroke.id) {
      return;
    }
    let done = stroke;
    stroke = null;
    if (tool !== 'pencil' && commit) {
      done.changed = paint(shapeCells(done.from, cellAt(event)), grid);
    }
    if (!commit && tool === 'pencil') {
      grid = done.before;
      done.changed = false;
    }
    if (done.changed) {
      undoStack.push(done.before);
      if (undoStack.length > UNDO_LIMIT) {
        undoStack.shift();
      }
      redoStack = [];
      edited();
    } else {
      render();
    }
    showCell(cellAt(event));
  }
  canvas.addEventListener('pointerup', function (event) { endStroke(event, true); });
  canvas.addEventListener('pointercancel', function (event) { endStroke(event, false); });

  // ---- tools, palette, overlays ------------------------------------------

  function chooseTool(name) {
    tool = name;
    document.querySelectorAll('[data-tool]').forEach(function (b) {
      b.setAttribute('aria-pressed', String(b.dataset.tool === name));
    });
  }
  document.querySelectorAll('[data-tool]').forEach(function (b) {
    b.addEventListener('click', function () { chooseTool(b.dataset.tool); });
  });

  function choose(value) {
    paintValue = value;
    let known = false;
    document.querySelectorAll('#palette button').forEach(function (b) {
      let on = Number(b.dataset.value) === value;
      known = known || on;
      b.setAttribute('aria-checked', String(on));
      b.setAttribute('aria-pressed', String(on));
    });
    if (!known) {
      say('Painting with ' + value + ' (' + meaning(value) + '), picked from the grid.');
    }
  }

  function buildPalette() {
    let host = $('palette');
    PALETTE.forEach(function (entry) {
      let b = document.createElement('button');
      b.type = 'button';
      b.setAttribute('role', 'radio');
      b.dataset.value = String(entry.value);
      b.title = entry.help + ' (value ' + entry.value + ')';
      let swatch = document.createElement('span');
      swatch.className = 'swatch' + (entry.value <= 0 ? ' hatched' : '');
      swatch.style.background = colourCss(shownIndex(entry.value));
      let label = document.createElement('span');
      label.textContent = entry.label;
      b.append(swatch, label);
      b.addEventListener('click', function () { choose(entry.value); });
      host.appendChild(b);
    });
  }

  document.querySelectorAll('[data-overlay]').forEach(function (box) {
    box.addEventListener('change', function () {
      overlays[box.dataset.overlay] = box.checked;
      render();
    });
  });

  $('undo').addEventListener('click', undo);
  $('redo').addEventListener('click', redo);

  document.addEventListener('keydown', function (event) {
    if (event.target instanceof HTMLInputElement) {
      return;
    }
    let key = event.key.toLowerCase();
    if (event.ctrlKey || event.metaKey) {
      if (key === 'z' && !event.shiftKey) {
        undo();
      } else if (key === 'y' || (key === 'z' && event.shiftKey)) {
        redo();
      } else {
        return;
      }
      event.preventDefault();
      return;
    }
    let tools = { p: 'pencil', l: 'line', r: event.shiftKey ? 'fill-rect' : 'rect', f: 'fill', i: 'pick' };
    if (tools[key] && !event.altKey) {
      chooseTool(tools[key]);
    }
  });

  // ---- open, save, play, share -------------------------------------------

  async function openFile(file) {
    if (file.size > LevelLink.MAX_BYTES) {
      say('“' + file.name + '” is larger than 1 MiB, far more than any level, so it is not opened.', true);
      return;
    }
    let bytes = new Uint8Array(await file.arrayBuffer());
    load(bytes, true, true);
    say('Opened “' + file.name + '”: the grid shows what the game reads from it.');
  }

  $('open').addEventListener('click', function () { $('file').click(); });
  $('file').addEventListener('change', function () {
    let file = $('file').files[0];
    $('file').value = '';
    if (file) {
      openFile(file);
    }
  });

  let dragDepth = 0;
  document.addEventListener('dragenter', function (event) {
    if (event.dataTransfer && Array.prototype.indexOf.call(event.dataTransfer.types, 'Files') >= 0) {
      dragDepth += 1;
      $('drop-hint').hidden = false;
    }
  });
  document.addEventListener('dragleave', function () {
    dragDepth = Math.max(0, dragDepth - 1);
    $('drop-hint').hidden = dragDepth === 0;
  });
  document.addEventListener('dragover', function (event) { event.preventDefault(); });
  document.addEventListener('drop', function (event) {
    event.preventDefault();
    dragDepth = 0;
    $('drop-hint').hidden = true;
    let file = event.dataTransfer && event.dataTransfer.files[0];
    if (file) {
      openFile(file);
    }
  });

  $('save').addEventListener('click', function () {
    let url = URL.createObjectURL(new Blob([levelText(grid)], { type: 'text/plain' }));
    let a = document.createElement('a');
    a.href = url;
    a.download = 'lev1.dat';
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(function () { URL.revokeObjectURL(url); }, 10000);
    say('Saved lev1.dat: put it in dat/map/ beside the game to play it there.');
  });

  async function payload() {
    return LevelLink.encode(levelBytes(grid));
  }

  $('play').addEventListener('click', async function () {
    try {
      let p = await payload();
      keep();
      markFromEditor(p);
      location.href = LevelLink.gameLink(location.href, p);
    } catch (error) {
      say(error.message, true);
    }
  });

  $('share').addEventListener('click', async function () {
    try {
      let link = LevelLink.gameLink(location.href, await payload());
      $('share-link').value = link;
      $('share-box').hidden = false;
      $('share-link').select();
      try {
        await navigator.clipboard.writeText(link);
        say('The level link is copied: whoever opens it plays this level.');
      } catch {
        say('Copy the level link below: whoever opens it plays this level.');
      }
    } catch (error) {
      say(error.message, true);
    }
  });

  $('shipped').addEventListener('click', function () {
    load(shippedLevel(), true, false);
    say('Started again from the shipped level (Undo brings your level back).');
  });

  function shippedLevel() {
    let at = api.shippedLevel();
    return check.HEAPU8.slice(at, at + api.shippedLevelSize());
  }

  // ---- start ---------------------------------------------------------------

  async function start() {
    check = await window.createCarblastCheck();
    api = {
      readLevel: check.cwrap('check_read_level', 'number', ['number', 'number']),
      lintLevel: check.cwrap('check_lint_level', 'number', ['number', 'number']),
      shippedLevel: check.cwrap('check_shipped_level', 'number', []),
      shippedLevelSize: check.cwrap('check_shipped_level_size', 'number', []),
    };
    let rgb = check.cwrap('check_palette', 'number', [])();
    palette = [];
    for (let k = 0; k < 256; ++k) {
      palette.push([check.HEAPU8[rgb + k * 3], check.HEAPU8[rgb + k * 3 + 1], check.HEAPU8[rgb + k * 3 + 2]]);
    }
    let l = check.cwrap('check_layout', 'number', [])() >> 2;
    layout = { carX: check.HEAP32[l], carY: check.HEAP32[l + 1], carSize: check.HEAP32[l + 2],
      scoreX: check.HEAP32[l + 3], scoreY: check.HEAP32[l + 4] };
    buildPalette();
    choose(paintValue);

    let own = LevelLink.fragmentPayload(location.hash);
    let stored;
    try {
      stored = localStorage.getItem(STORE);
    } catch {
      stored = null;
    }
    let fallback = stored !== null ? new TextEncoder().encode(stored) : shippedLevel();
    if (own !== null) {
      // The fragment has done its work once read: a reload shows the latest
      // edits, kept in local storage.
      history.replaceState(null, '', location.pathname + location.search);
      try {
        load(await LevelLink.decode(own), false, true);
        say('This level came from a level link.');
      } catch (error) {
        load(fallback, false, false);
        say(error.message + (stored !== null ? ' Your last level is shown instead.' : ' The shipped level is shown instead.'), true);
      }
    } else {
      load(fallback, false, false);
    }
    updateHistoryButtons();
    document.body.dataset.ready = 'true';
  }

  start().catch(function (error) {
    say('The workshop could not start: ' + error.message, true);
  });

  // For the browser tests and the curious: the grid as the game reads it.
  window.workshop = {
    cells: function () { return Array.from(grid); },
    findings: function () { return findings.slice(); },
    text: function () { return levelText(grid); },
  };
})();
