// The game page's on-screen controls: the direction pad, Fire and Quit with
// its question. They press and release the game's keys by their names
// (KeyboardEvent.code), through the backend's web_control, once per edge
// however many fingers hold a control: the same key states and events as the
// keyboard. A finger may slide from one arrow of the pad to another.
//
// Input path, for anyone adding to it (a recorder, say): keyboard and
// controllers are read by the backend itself (src/platform/web); this module
// is the only other source of key presses, and every press goes through
// press() below.

const FIRE = 'ControlLeft';
const QUIT = 'Escape';
// Held long enough for the game's 10 ms key sample to see a tap.
const TAP_MS = 150;

let game = null; // Emscripten's Module
const held = new Map(); // key name -> fingers (or taps) on it
const $ = (id) => document.getElementById(id);

function press(key, down) {
  const before = held.get(key) ?? 0;
  const now = Math.max(0, before + (down ? 1 : -1));
  held.set(key, now);
  // The backend names the codes (Module.keyCodes) once the game runs.
  const code = game.keyCodes?.[key];
  if ((before === 0) !== (now === 0) && code && game._web_control && !game.ended) {
    game._web_control(code, down ? 1 : 0);
  }
  document.querySelectorAll(`[data-key="${key}"]`).forEach((b) => b.classList.toggle('held', now > 0));
}

function tap(key) {
  press(key, true);
  setTimeout(() => press(key, false), TAP_MS);
}

// The arrow of the pad under (x, y), '' for its middle.
function arrowAt(pad, x, y) {
  const box = pad.getBoundingClientRect();
  const dx = x - (box.left + box.width / 2);
  const dy = y - (box.top + box.height / 2);
  if (Math.max(Math.abs(dx), Math.abs(dy)) < box.width / 6) {
    return '';
  }
  if (Math.abs(dx) > Math.abs(dy)) {
    return dx < 0 ? 'ArrowLeft' : 'ArrowRight';
  }
  return dy < 0 ? 'ArrowUp' : 'ArrowDown';
}

function setUpPad(pad) {
  const fingers = new Map(); // pointer id -> the arrow's key under it, '' for none
  const move = (event) => {
    if (!fingers.has(event.pointerId)) {
      return;
    }
    event.preventDefault();
    const key = arrowAt(pad, event.clientX, event.clientY);
    const was = fingers.get(event.pointerId);
    if (key !== was) {
      if (was) press(was, false);
      if (key) press(key, true);
      fingers.set(event.pointerId, key);
    }
  };
  const up = (event) => {
    const was = fingers.get(event.pointerId);
    if (was) press(was, false);
    fingers.delete(event.pointerId);
  };
  pad.addEventListener('pointerdown', (event) => {
    event.preventDefault();
    pad.setPointerCapture(event.pointerId);
    fingers.set(event.pointerId, '');
    move(event);
  });
  pad.addEventListener('pointermove', move);
  pad.addEventListener('pointerup', up);
  pad.addEventListener('pointercancel', up);
  // Keyboard users of the on-screen pad: Enter or Space on an arrow taps it.
  pad.addEventListener('click', (event) => {
    const key = event.target.dataset?.key;
    if (event.detail === 0 && key) {
      tap(key);
    }
  });
}

function setUpFire(fire) {
  const fingers = new Set();
  fire.addEventListener('pointerdown', (event) => {
    event.preventDefault();
    fire.setPointerCapture(event.pointerId);
    fingers.add(event.pointerId);
    press(FIRE, true);
  });
  const up = (event) => {
    if (fingers.delete(event.pointerId)) {
      press(FIRE, false);
    }
  };
  fire.addEventListener('pointerup', up);
  fire.addEventListener('pointercancel', up);
  fire.addEventListener('click', (event) => {
    if (event.detail === 0) { // Enter or Space: a press and a release
      press(FIRE, true);
      press(FIRE, false);
    }
  });
}

function setUpQuit(canvas) {
  const ask = $('quit-ask');
  $('quit').addEventListener('click', () => {
    ask.hidden = false;
    $('quit-no').focus();
  });
  $('quit-no').addEventListener('click', () => {
    ask.hidden = true;
    canvas.focus();
  });
  $('quit-yes').addEventListener('click', () => {
    ask.hidden = true;
    tap(QUIT);
  });
}

// Called once by the page with Emscripten's Module and the game's canvas.
export function setUpTouch(Module, canvas) {
  game = Module;
  setUpPad($('pad'));
  setUpFire($('fire'));
  setUpQuit(canvas);
  const noDefault = (event) => event.preventDefault();
  for (const part of [$('pad'), $('buttons'), canvas]) {
    part.addEventListener('contextmenu', noDefault);
    part.addEventListener('selectstart', noDefault);
  }
}

// Shows or hides the controls and the words about playing by touch.
export function showTouch(on) {
  for (const id of ['pad', 'buttons', 'touch-help']) {
    document.getElementById(id).hidden = !on;
  }
  document.getElementById('touch-toggle').setAttribute('aria-pressed', String(on));
}
