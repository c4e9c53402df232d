// The game page: the picture's size and place, fullscreen, the problems told
// in a player's words, the offline copy, and the one place where the game
// (carblast.js, Emscripten's Module) is configured before its script starts.
import { pageLayout } from './fit.mjs';
import { setUpGameLevel } from './game-level.mjs';
import { setUpRunEnd } from './run-end.mjs';
import { isWatching, setUpWatch } from './run-watch.mjs';
import { setUpTouch, showTouch } from './touch.mjs';

const $ = (id) => document.getElementById(id);
const game = $('game');
const canvas = $('canvas');
const statusLine = $('status');
const problem = $('problem');
statusLine.hidden = false; // "Loading…", shown only where scripts run

// ---- what went wrong, in a player's words (the detail goes to the console) ----
const PROBLEMS = {
  nowasm: 'This browser cannot run the game because it lacks WebAssembly: please open the page in a current Firefox, Chrome, Edge or Safari.',
  files: 'The game\'s files could not be loaded: check your connection (or that the local server still runs) and reload the page.',
  crash: 'The game stopped because of an internal error: reload the page to play again.',
};
function showProblem(kind, detail) {
  if (detail !== undefined) {
    console.error('carblast:', detail);
  }
  if (!problem.hidden) {
    return; // the first problem is the one that tells what happened
  }
  problem.textContent = PROBLEMS[kind];
  problem.hidden = false;
  statusLine.hidden = true;
}
const looksLikeLoading = (detail) => /fetch|load|network|\.data|\.wasm|404|status/i.test(String(detail));

// ---- the picture: the game draws 640 x 480 into `picture`; the canvas shows
// it as large as the page allows (fit.mjs), by nearest neighbour to a whole
// factor and the browser's linear reduction from there.
const picture = document.createElement('canvas');
picture.width = 640;
picture.height = 480;
const view = { n: 1 };

function drawRows(first, count) {
  const ctx = canvas.getContext('2d');
  ctx.imageSmoothingEnabled = false;
  ctx.drawImage(picture, 0, first, 640, count, 0, first * view.n, 640 * view.n, count * view.n);
}

// The room the controls take, from the style sheet's custom properties.
function cssPixels(name) {
  const probe = document.createElement('div');
  probe.style.width = `var(${name})`;
  document.body.appendChild(probe);
  const px = probe.getBoundingClientRect().width;
  probe.remove();
  return px;
}

let touchOn = false;
// A run being watched has no touch controls; its own controls take the room
// that the larger picture leaves, beside it or below it.
const watching = isWatching(location.hash);
function layout() {
  const fit = pageLayout({
    width: document.documentElement.clientWidth,
    height: window.innerHeight,
    ratio: window.devicePixelRatio || 1,
    touch: touchOn || watching,
    side: watching ? cssPixels('--watch-side') : touchOn ? 2 * cssPixels('--touch-side') : cssPixels('--key-list-width'),
    below: watching ? cssPixels('--watch-below') : touchOn ? cssPixels('--touch-below') : 0,
  });
  game.classList.toggle('beside', fit.beside);
  game.classList.toggle('below', !fit.beside);
  game.classList.toggle('touch', touchOn);
  canvas.classList.toggle('whole', fit.whole);
  canvas.style.width = `${fit.cssWidth}px`;
  canvas.style.height = `${fit.cssHeight}px`;
  if (fit.factor !== view.n || canvas.width !== 640 * fit.factor) {
    view.n = fit.factor;
    canvas.width = 640 * view.n;
    canvas.height = 480 * view.n;
    drawRows(0, 480);
  }
}
window.addEventListener('resize', layout);

function setTouch(on) {
  touchOn = on;
  showTouch(on);
  layout();
}
$('touch-toggle').addEventListener('click', () => setTouch(!touchOn));

// ---- fullscreen ----
const fullscreenButton = $('fullscreen');
if (!document.fullscreenEnabled) {
  fullscreenButton.hidden = true;
  $('fullscreen-note').hidden = true;
}
fullscreenButton.addEventListener('click', () => {
  const done = document.fullscreenElement ? document.exitFullscreen() : document.documentElement.requestFullscreen();
  Promise.resolve(done)
    .catch((error) => console.warn('carblast: fullscreen:', error))
    .then(() => canvas.focus());
});
document.addEventListener('fullscreenchange', () => {
  fullscreenButton.textContent = document.fullscreenElement ? 'Leave fullscreen' : 'Fullscreen';
});

canvas.addEventListener('mousedown', () => canvas.focus());
// The picture takes the keys from the start without a ring, in every engine:
// the player has not moved the focus (WebKit rings a script's focus unless
// asked not to).
function focusPicture() {
  canvas.focus({ focusVisible: false });
}
$('again').addEventListener('click', () => {
  // The service worker (or the HTTP cache) has every file: nothing is
  // downloaded again.
  window.location.reload();
});
window.addEventListener('error', (event) => {
  showProblem(looksLikeLoading(event.message) ? 'files' : 'crash', event.error || event.message);
});
window.addEventListener('unhandledrejection', (event) => {
  showProblem(looksLikeLoading(event.reason) ? 'files' : 'crash', event.reason);
});
if ('serviceWorker' in navigator && window.isSecureContext) {
  navigator.serviceWorker.register('sw.js').catch((error) => console.warn('carblast: no offline copy:', error));
}

// ======== Module set-up: the one place where the game is configured. ========
// Page parts that must act before the game starts add a function to
// Module.preRun (it runs once the files are loaded, before main). The
// counters are read by the browser tests and measure.mjs.
const Module = {
  canvas,
  picture, // what the backend draws into
  frames: 0, // game frames finished, counted by the backend
  shownPictures: 0, // pictures put into the canvas
  shownFrame: 0, // the frame whose picture the canvas shows
  firstFrameShownMs: 0,
  ended: false,
  exitCode: null,
  preRun: [],
  print: (text) => console.log(text),
  printErr: (text) => console.warn(text),
  setStatus(text) {
    statusLine.textContent = text;
    statusLine.hidden = text === '' || !problem.hidden;
  },
  onRows: drawRows,
  onRuntimeInitialized: () => focusPicture(),
  onAbort: (what) => showProblem(looksLikeLoading(what) ? 'files' : 'crash', what),
  onGameEnded(code) {
    Module.ended = true;
    Module.exitCode = code;
    canvas.classList.add('ended');
    $('ended').hidden = false;
    $('again').focus();
  },
};
window.Module = Module; // Emscripten's script reads it by this name
setUpGameLevel(Module, $('panel'));
if (watching) {
  setUpWatch(Module, $('panel'));
} else {
  setUpRunEnd(Module);
}
setUpTouch(Module, canvas);
// Touch screens get the controls without asking; anyone can ask for them.
setTouch(!watching && (navigator.maxTouchPoints > 0 || 'ontouchstart' in window || /[?&]touch=1/.test(location.search)));
focusPicture();

if (typeof WebAssembly !== 'object') {
  showProblem('nowasm', 'no WebAssembly object');
} else {
  // The game's script, as Emscripten names it in the page, once Module is set.
  const script = document.createElement('script');
  script.src = $('game-script').content.querySelector('script').getAttribute('src');
  script.addEventListener('error', () => showProblem('files', `${script.src} did not load`));
  document.body.appendChild(script);
}
