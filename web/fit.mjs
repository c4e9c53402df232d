// Where the game's 640 x 480 picture goes on the page and how it is
// enlarged: the rule of the desktop window (picture_fit.cpp), in device
// pixels, and the page's choice between the controls beside the picture and
// below it. Pure: node's tests import it, and they read the table of cases
// that the C++ tests of picture_fit read.

export const SCREEN_W = 640;
export const SCREEN_H = 480;

// The largest rectangle of the picture's 4:3 shape that fits outW x outH
// device pixels, centred; a side that 4:3 does not divide evenly is rounded
// down. No pixels give an empty rectangle.
export function fitPicture(outW, outH) {
  if (outW <= 0 || outH <= 0) {
    return { x: 0, y: 0, w: 0, h: 0 };
  }
  let w;
  let h;
  if (outW * SCREEN_H <= outH * SCREEN_W) {
    w = outW;
    h = Math.floor((outW * SCREEN_H) / SCREEN_W);
  } else {
    h = outH;
    w = Math.floor((outH * SCREEN_W) / SCREEN_H);
  }
  return { x: Math.trunc((outW - w) / 2), y: Math.trunc((outH - h) / 2), w, h };
}

// The whole factor the picture is enlarged to by nearest neighbour before
// the browser's linear reduction to w x h, and whether that reduction is
// needed at all (not when whole).
export function pictureScale(w, h) {
  const factor = Math.max(Math.ceil(Math.max(w, 0) / SCREEN_W), Math.ceil(Math.max(h, 0) / SCREEN_H), 1);
  return { factor, whole: w === SCREEN_W * factor && h === SCREEN_H * factor };
}

// The page's layout for a window of width x height CSS pixels at ratio
// device pixels each. room: { side, below } are the CSS pixels the controls
// need beside the picture (both sides together) and below it. On a desktop
// (touch false) the key list goes beside the picture when the picture keeps
// its full height there; with touch controls the side giving the larger
// picture wins. The picture is never smaller than a quarter of its size.
export function pageLayout({ width, height, ratio, touch, side, below }) {
  const besideRoom = [width - side, height];
  const belowRoom = [width, height - below];
  const factorOf = ([w, h]) => Math.min(w / SCREEN_W, h / SCREEN_H);
  const beside = touch ? factorOf(besideRoom) >= factorOf(belowRoom) : width - side >= (height * 4) / 3;
  const [roomW, roomH] = beside ? besideRoom : belowRoom;
  let rect = fitPicture(Math.floor(roomW * ratio), Math.floor(roomH * ratio));
  const least = Math.ceil(SCREEN_W * ratio / 4);
  if (rect.w < least) {
    rect = { x: 0, y: 0, w: least, h: Math.floor((least * SCREEN_H) / SCREEN_W) };
  }
  const scale = pictureScale(rect.w, rect.h);
  return {
    beside,
    factor: scale.factor,
    whole: scale.whole,
    cssWidth: rect.w / ratio,
    cssHeight: rect.h / ratio,
  };
}
