// Two fingers on the workshop's grid: a pinch zooms it (up to 8 times) and
// moving both pans it, which a phone needs to reach single cells; such a
// gesture never paints (grid-input.mjs takes back what its first finger
// began). The view is doc.view: the zoom and the cell at the grid's top left
// corner; drawing.mjs draws it and grid-input.mjs finds cells through it.
import { doc } from './doc.mjs';

export const MAX_ZOOM = 8;

const clamp = (v, low, high) => Math.min(high, Math.max(low, v));

// Follows the fingers on canvas (a grid of w x h cells) through its touch
// events, whose list holds every finger at once: browsers may start two
// fingers in one event, and not every one gives each its own pointer
// event. began() is called when a second finger comes, changed() when the
// view moves. The gesture lasts until the last finger is lifted; active
// says whether one is in progress.
export function createFingers(canvas, w, h, { began, changed }) {
  let pinch = null; // the two first fingers' start and the view then
  let active = false;

  // The two first fingers' midpoint, as a fraction of the grid's box, and
  // their distance in client pixels.
  const measure = (touches) => {
    const [a, b] = [touches[0], touches[1]];
    const r = canvas.getBoundingClientRect();
    return {
      mid: [((a.clientX + b.clientX) / 2 - r.left) / r.width, ((a.clientY + b.clientY) / 2 - r.top) / r.height],
      span: Math.max(1, Math.hypot(a.clientX - b.clientX, a.clientY - b.clientY)),
    };
  };

  const start = (touches) => {
    pinch = { ...measure(touches), view: { ...doc.view } };
  };

  // Keeps the cell that was under the fingers' midpoint under it.
  const follow = (touches) => {
    const now = measure(touches);
    const zoom = clamp((pinch.view.zoom * now.span) / pinch.span, 1, MAX_ZOOM);
    const cell = [pinch.view.x + (pinch.mid[0] * w) / pinch.view.zoom, pinch.view.y + (pinch.mid[1] * h) / pinch.view.zoom];
    doc.view = {
      zoom,
      x: clamp(cell[0] - (now.mid[0] * w) / zoom, 0, w - w / zoom),
      y: clamp(cell[1] - (now.mid[1] * h) / zoom, 0, h - h / zoom),
    };
    changed();
  };

  const passive = { passive: true };
  canvas.addEventListener('touchstart', (event) => {
    if (event.touches.length >= 2) {
      if (!active) {
        active = true;
        began();
      }
      start(event.touches);
    }
  }, passive);
  canvas.addEventListener('touchmove', (event) => {
    if (active && event.touches.length >= 2) {
      follow(event.touches);
    }
  }, passive);
  const lifted = (event) => {
    if (event.touches.length === 0) {
      active = false;
    } else if (active && event.touches.length >= 2) {
      start(event.touches);
    }
  };
  canvas.addEventListener('touchend', lifted, passive);
  canvas.addEventListener('touchcancel', lifted, passive);
  return {
    get active() {
      return active;
    },
  };
}

// The cell under a client point, through the view.
export function cellThroughView(canvas, w, h, clientX, clientY) {
  const r = canvas.getBoundingClientRect();
  const { zoom, x, y } = doc.view;
  const cx = Math.floor(x + (((clientX - r.left) / r.width) * w) / zoom);
  const cy = Math.floor(y + (((clientY - r.top) / r.height) * h) / zoom);
  return [clamp(cx, 0, w - 1), clamp(cy, 0, h - 1)];
}
