// The level workshop: paint a level on the 80 x 60 grid, check it with the
// game's own lint, save it as lev1.dat, play it in the game page at once and
// share it as a level link. The grid is always what the game would read:
// files and links go through the game's own reader (checker.mjs), and Save
// writes with the game's own writer. This module wires the page together.
import { startChecker } from './checker.mjs';
import { doc } from './doc.mjs';
import { setUpCollection } from './editor-collection.mjs';
import { download } from './download.mjs';
import { element } from './element.mjs';
import { createDrawing } from './drawing.mjs';
import { markFromEditor } from './game-level.mjs';
import { setUpGridInput } from './grid-input.mjs';
import { createKeeper } from './keeping.mjs';
import { setUpArrivals } from './arrivals.mjs';
import * as LevelLink from './level-link.mjs';
import { buildPalette, showChoice, showFindings, showRecent } from './panels.mjs';
import { newLevel } from './shapes.mjs';
import { setUpShortcuts } from './shortcuts.mjs';
import { BORDER_WALL, FLOOR, meaning } from './words.mjs';

const $ = (id) => document.getElementById(id);
const canvas = $('grid');
let checker = null;
let render = () => {};

const NOT_KEPT = 'This browser cannot keep your level (its storage is full or turned off): use Save to keep it in a file.';

// Says text; while the browser keeps nothing, every sentence says so too.
function say(text, refused = false) {
  const notKept = keeper.failing();
  $('message').textContent = notKept ? `${text} ${NOT_KEPT}`.trim() : text;
  $('message').classList.toggle('refused', refused || notKept);
}

const keeper = createKeeper({
  otherTab: () => {
    $('tabs-note').hidden = false;
  },
  keepingChanged: (failing) => say(failing ? '' : 'This browser keeps your level again.'),
  listChanged: () => showRecent(keeper.recent(), openKept),
});

const levelText = () => checker.levelText(doc.grid);
const levelBytes = () => new TextEncoder().encode(levelText());

function relint() {
  doc.lint = checker.lint(doc.sourceBytes ?? levelBytes());
  doc.selected = -1;
  showFindings(checker.W, checker.H, render);
  render();
}

function updateHistoryButtons() {
  $('undo').disabled = !doc.history.canUndo;
  $('redo').disabled = !doc.history.canRedo;
}

// After every change of the grid: kept, linted, the Share box brought up to
// date.
function edited() {
  doc.sourceBytes = null;
  keeper.keep(levelText());
  relint();
  updateHistoryButtons();
  refreshShare();
}

function committed(before) {
  doc.history.record(before);
  edited();
}

function undoOrRedo(which) {
  const grid = doc.history[which](doc.grid);
  if (grid !== null) {
    doc.grid = grid;
    edited();
  }
}

// Replaces the whole grid, undoably. A file or a link (fromOutside) is linted
// as its own text until the first edit, so that its line and column numbers
// are the file's.
function load(bytes, fromOutside) {
  doc.history.record(doc.grid);
  doc.grid = checker.readLevel(bytes);
  doc.sourceBytes = fromOutside ? bytes : null;
  keeper.keep(levelText());
  relint();
  updateHistoryButtons();
  refreshShare();
}

// A level from elsewhere (a link, a file) opens as a new level: the player's
// own stays among the earlier levels, and Undo brings it back too. One that
// came from elsewhere itself and was not changed is kept as such, after the
// player's own. The sentence that says where the level before is now ('' when
// the grid stays the same).
function openNew(bytes, note) {
  const grid = checker.readLevel(bytes);
  let where = '';
  if (grid.some((v, k) => v !== doc.grid[k])) {
    const arrived = doc.sourceBytes !== null;
    where = keeper.remember(levelText(), arrived ? 'a level you opened and left unchanged' : note, arrived ? 'arrived' : 'own')
      ? ' Your previous level is under Earlier levels, and Undo brings it back.'
      : ' This browser could not keep your previous level under Earlier levels: Undo brings it back, and Save then keeps it in a file.';
  }
  load(bytes, true);
  return where;
}

function openKept(text) {
  openNew(new TextEncoder().encode(text), 'your level before you opened an earlier one');
  say('Opened an earlier level (Undo goes back).');
}

function choose(value) {
  doc.paintValue = value;
  if (!showChoice(value)) {
    say(`Painting with ${value} (${meaning(value)}), picked from the grid.`);
  }
}

function chooseTool(name) {
  doc.tool = name;
  doc.anchor = null;
  doc.preview = null;
  for (const b of document.querySelectorAll('[data-tool]')) {
    b.setAttribute('aria-pressed', String(b.dataset.tool === name));
  }
}

function showCell([x, y], spoken) {
  const v = doc.grid[y * checker.W + x];
  const text = `cell (${x}, ${y}): ${v}, ${meaning(v)} — line ${y + 1} of the saved file`;
  $('cell-info').textContent = text;
  if (spoken) {
    $('cursor-info').textContent = `${text}${doc.anchor ? '; shape begun, Space ends it' : ''}`;
  }
}

// ---- links ----------------------------------------------------------------

async function openLink(payload, how) {
  try {
    const where = openNew(await LevelLink.decode(payload), 'your level before a level link opened');
    say(`${how}: the grid shows what the game reads from it.${where}`);
  } catch (error) {
    say(error.message + ' Your level is shown as it was.', true);
  }
}

// The level's link is made after every change, ahead of any click: a
// browser lets a page copy only while the click is handled, and WebKit not
// after an await (the compression is one). Share copies the link made; a
// click that comes before the latest one is ready hands the clipboard a
// promise of it (ClipboardItem) where the browser takes one.
const shared = { link: null, coming: null, count: 0 };
function refreshShare() {
  const mine = ++shared.count;
  shared.link = null;
  shared.coming = LevelLink.encode(levelBytes()).then((payload) => LevelLink.gameLink(location.href, payload));
  shared.coming.then((link) => {
    if (mine === shared.count) {
      shared.link = link;
      $('share-link').value = link;
    }
  }, (error) => {
    if (mine === shared.count && !$('share-box').hidden) {
      $('share-box').hidden = true;
      say(error.message, true);
    }
  });
}

function copyLink() {
  if (shared.link !== null) {
    return navigator.clipboard.writeText(shared.link);
  }
  if (typeof ClipboardItem === 'function' && navigator.clipboard.write) {
    const blob = shared.coming.then((link) => new Blob([link], { type: 'text/plain' }));
    return navigator.clipboard.write([new ClipboardItem({ 'text/plain': blob })]);
  }
  return shared.coming.then((link) => navigator.clipboard.writeText(link));
}

function share() {
  if (shared.coming === null) {
    return; // the workshop has not started
  }
  $('share-box').hidden = false;
  // Before any await: see refreshShare.
  const copied = new Promise((resolve) => resolve(copyLink()));
  copied.catch(() => {}); // told below, once the link is in its field
  shared.coming.then(() => {
    $('share-link').select();
    return copied;
  }).then(() => say('The level link is copied: whoever opens it plays this level.'), (error) => {
    if (error instanceof LevelLink.LevelLinkError) {
      $('share-box').hidden = true;
      say(error.message, true);
    } else {
      say('Copy the level link below: whoever opens it plays this level.');
    }
  });
}

async function play() {
  try {
    const payload = await LevelLink.encode(levelBytes());
    markFromEditor(payload);
    location.href = LevelLink.gameLink(location.href, payload);
  } catch (error) {
    say(error.message, true);
  }
}

// ---- files ----------------------------------------------------------------

// A run arriving where a level goes: the grid stays as it was, and the
// message links to the game page, which watches it. `payload` is the run
// link's, or null to make one of the run file's `bytes`.
async function offerWatch(what, payload, bytes) {
  try {
    const link = LevelLink.gameLink(location.href, payload ?? await LevelLink.encode(bytes, 'run'), LevelLink.RUN_KEY);
    say(`${what} is a run, not a level: your level is shown as it was. The game page watches it:`);
    $('message').append(' ', element('a', 'Watch the run', { href: link }));
  } catch (error) {
    say(`${what} is a run, not a level: your level is shown as it was. ${error.message}`, true);
  }
}

// A file opened or dropped: judged as the game judges a file given as its
// level. A level opens; a level link in it opens its level; a run is offered
// to the watch page; anything else is refused, the grid left as it was.
async function openFile(file) {
  const name = `“${file.name}”`;
  if (file.size > LevelLink.MAX_BYTES) {
    say(`${name} is larger than 1 MiB, far more than any level, so it is not opened.`, true);
    return;
  }
  const bytes = new Uint8Array(await file.arrayBuffer());
  const { kind, sentence } = checker.judge(bytes);
  const text = () => new TextDecoder().decode(bytes);
  if (kind === 'refused') {
    say(`${name}: ${sentence}. Your level is shown as it was.`, true);
  } else if (kind === 'run' || kind === 'run-link') {
    await offerWatch(name, kind === 'run' ? null : LevelLink.payloadOf(text(), LevelLink.RUN_KEY), bytes);
  } else if (kind === 'level-link') {
    await openLink(LevelLink.payloadOf(text()), `Opened the level link in ${name}`);
  } else {
    const where = openNew(bytes, 'your level before a file opened');
    say(`Opened ${name}: the grid shows what the game reads from it.${where}`);
  }
}

function save() {
  download('lev1.dat', levelText(), 'text/plain');
  say('Saved lev1.dat: put it in dat/map/ beside the game to play it there.');
}

// ---- the page's controls ----------------------------------------------------

function setUpControls() {
  for (const b of document.querySelectorAll('[data-tool]')) {
    b.addEventListener('click', () => chooseTool(b.dataset.tool));
  }
  for (const box of document.querySelectorAll('[data-overlay]')) {
    box.addEventListener('change', () => {
      doc.overlays[box.dataset.overlay] = box.checked;
      render();
    });
  }
  $('undo').addEventListener('click', () => undoOrRedo('undo'));
  $('redo').addEventListener('click', () => undoOrRedo('redo'));
  $('save').addEventListener('click', save);
  $('play').addEventListener('click', play);
  $('share').addEventListener('click', share);
  $('open').addEventListener('click', () => $('file').click());
  $('file').addEventListener('change', () => {
    const file = $('file').files[0];
    $('file').value = '';
    if (file) {
      openFile(file);
    }
  });
  $('shipped').addEventListener('click', () => {
    showNewChoices(false);
    load(checker.shippedLevel(), false);
    say('Started again from the shipped level (Undo brings your level back).');
  });
  $('new').addEventListener('click', () => showNewChoices($('new-choices').hidden));
  $('new-walled').addEventListener('click', () => startNew(BORDER_WALL, 'New level: floor inside a wall (Undo brings your level back).'));
  $('new-open').addEventListener('click', () => startNew(null, 'New level: all floor (Undo brings your level back).'));
}

function showNewChoices(on) {
  $('new-choices').hidden = !on;
  $('new').setAttribute('aria-expanded', String(on));
  if (on) {
    $('new-walled').focus();
  }
}

function startNew(wall, words) {
  showNewChoices(false);
  const before = doc.grid;
  doc.grid = newLevel(checker.W, checker.H, FLOOR, wall);
  committed(before);
  say(words);
}

async function start() {
  checker = await startChecker();
  render = createDrawing(canvas, checker);
  buildPalette(checker.palette, choose);
  choose(doc.paintValue);
  setUpGridInput(canvas, checker.W, checker.H, {
    render: () => render(), committed, pick: choose, showCell, ready: () => checker !== null,
  });
  const kept = keeper.initial();
  // Kept again only once it changes: a tab that only looks overwrites nothing.
  doc.grid = checker.readLevel(kept !== null ? new TextEncoder().encode(kept) : checker.shippedLevel());
  relint();
  refreshShare();
  showRecent(keeper.recent(), openKept);
  const own = LevelLink.fragmentPayload(location.hash);
  if (own !== null) {
    // The fragment has done its work once read: a reload shows this tab's
    // level as kept since.
    history.replaceState(null, '', location.pathname + location.search);
    await openLink(own, 'This level came from a level link');
  }
  await collection.openFromAddress();
  updateHistoryButtons();
  document.body.dataset.ready = 'true';
}

setUpControls();
setUpShortcuts({ undoOrRedo, chooseTool });
setUpArrivals({
  ready: () => checker !== null,
  openLink,
  openFile,
  watchLink: (payload) => offerWatch('The pasted link', payload, null),
});
const collection = setUpCollection({ ready: () => checker !== null, openNew, say });
if ('serviceWorker' in navigator && window.isSecureContext) {
  navigator.serviceWorker.register('sw.js').catch((error) => console.warn('carblast: no offline copy:', error));
}
start().catch((error) => say(`The workshop could not start: ${error.message}`, true));
