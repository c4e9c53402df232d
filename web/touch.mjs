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

export function setUpTouch(Module, canvas) {
  const held = new Map(); // key name -> fingers (or taps) on it
  const $ = (id) => document.getElementById(id);
  const pad = $('pad');
  const buttons = $('buttons');
  const fire = $('fire');

  function press(key, down) {
    const before = held.get(key) ?? 0;
    const now = Math.max(0, before + (down ? 1 : -1));
    held.set(key, now);
    // The backend names the codes (Module.keyCodes) once the game runs.
    const code = Module.keyCodes?.[key];
    if ((before === 0) !== (now === 0) && code && Module._web_control && !Module.ended) {
      Module._web_control(code, down ? 1 : 0);
    }
    document.querySelectorAll(`[data-key="${key}"]`).forEach((b) => b.classList.toggle('held', now > 0));
  }
  const tap = (key) => {
    press(key, true);
    setTimeout(() => press(key, false), TAP_MS);
  };

  const padFingers = new Map(); // pointer id -> the arrow's key under it, '' for none
  function arrowAt(x, y) {
    const box = pad.getBoundingClientRect();
    const dx = x - (box.left + box.width / 2);
    const dy = y - (box.top + box.height / 2);
    if (Math.max(Math.abs(dx), Math.abs(dy)) < box.width / 6) {
      return ''; // the middle of the pad: no arrow
    }
    if (Math.abs(dx) > Math.abs(dy)) {
      return dx < 0 ? 'ArrowLeft' : 'ArrowRight';
    }
    return dy < 0 ? 'ArrowUp' : 'ArrowDown';
  }
  function padMove(event) {
    if (!padFingers.has(event.pointerId)) {
      return;
    }
    event.preventDefault();
    const key = arrowAt(event.clientX, event.clientY);
    const was = padFingers.get(event.pointerId);
    if (key !== was) {
      if (was) press(was, false);
      if (key) press(key, true);
      padFingers.set(event.pointerId, key);
    }
  }
  function padUp(event) {
    const was = padFingers.get(event.pointerId);
    if (was) press(was, false);
    padFingers.delete(event.pointerId);
  }
  pad.addEventListener('pointerdown', (event) => {
    event.preventDefault();
    pad.setPointerCapture(event.pointerId);
    padFingers.set(event.pointerId, '');
    padMove(event);
  });
  pad.addEventListener('pointermove', padMove);
  pad.addEventListener('pointerup', padUp);
  pad.addEventListener('pointercancel', padUp);
  // Keyboard users of the on-screen pad: Enter or Space on an arrow taps it.
  pad.addEventListener('click', (event) => {
    const key = event.target.dataset?.key;
    if (event.detail === 0 && key) {
      tap(key);
    }
  });

  const fireFingers = new Set();
  fire.addEventListener('pointerdown', (event) => {
    event.preventDefault();
    fire.setPointerCapture(event.pointerId);
    fireFingers.add(event.pointerId);
    press(FIRE, true);
  });
  const fireUp = (event) => {
    if (fireFingers.delete(event.pointerId)) {
      press(FIRE, false);
    }
  };
  fire.addEventListener('pointerup', fireUp);
  fire.addEventListener('pointercancel', fireUp);
  fire.addEventListener('click', (event) => {
    if (event.detail === 0) { // Enter or Space: a press and a release
      press(FIRE, true);
      press(FIRE, false);
    }
  });

  const quitAsk = $('quit-ask');
  $('quit').addEventListener('click', () => {
    quitAsk.hidden = false;
    $('quit-no').focus();
  });
  $('quit-no').addEventListener('click', () => {
    quitAsk.hidden = true;
    canvas.focus();
  });
  $('quit-yes').addEventListener('click', () => {
    quitAsk.hidden = true;
    tap(QUIT);
  });

  const noDefault = (event) => event.preventDefault();
  for (const part of [pad, buttons, canvas]) {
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
