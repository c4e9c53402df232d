// Playing the browser build from Playwright: reading the game's picture,
// waiting for frames, holding keys or touch controls for an exact number of
// frames, and the drive to the wall that the shot tests start from. Used by
// the browser tests and by measure.mjs.
//
// What it relies on in the shipped level: the car starts at cell (1, 1)
// facing west on open floor; driving backwards (east) it stops at x = 8,
// where the wall starts at column 13 in rows 1 to 5, one not on the level's
// border. Facing east there, a shot hits that wall at once.

export const CHROMIUM = '/usr/bin/chromium';
export const CHROMIUM_ARGS = [
  '--no-sandbox',
  '--disable-gpu',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--no-first-run',
];

export const MAP_W = 80;
export const MAP_H = 60;
export const CELL = 8;
export const FLOOR = [0, 0, 170]; // palette colour 1
export const BORDER = [85, 85, 85]; // colour 8
export const BRICK = [170, 85, 0]; // colour 6
export const CAR_START = { x: 1, y: 1 };
export const CAR_BLOCKED_X = 8; // column 13 (CAR_BLOCKED_X + 5) is wall in rows 1..5
export const CAR_SIZE = 5;

// The colour of every cell of the game's 640 x 480 picture, read from the
// middle of its 8 x 8 block, and the status line's pixels (text row 1,
// columns 1 to 38). Older builds drew straight into the page's canvas.
export async function snapshot(page) {
  return page.evaluate(
    ({ mapW, mapH, cell }) => {
      const source = Module.picture || document.getElementById('canvas');
      const ctx = source.getContext('2d');
      const all = ctx.getImageData(0, 0, mapW * cell, mapH * cell).data;
      const cells = [];
      for (let y = 0; y < mapH; ++y) {
        for (let x = 0; x < mapW; ++x) {
          const at = ((y * cell + 4) * mapW * cell + x * cell + 4) * 4;
          cells.push([all[at], all[at + 1], all[at + 2]]);
        }
      }
      const status = Array.from(ctx.getImageData(0, 0, 38 * 8, 8).data);
      return { cells, status, frame: Module.shownFrame };
    },
    { mapW: MAP_W, mapH: MAP_H, cell: CELL },
  );
}

export const at = (shot, x, y) => shot.cells[y * MAP_W + x];
export const isFloor = (colour) =>
  colour[0] === FLOOR[0] && colour[1] === FLOOR[1] && colour[2] === FLOOR[2];

// The colours of the rectangle x0..x0+w-1, y0..y0+h-1, column by column.
export function region(shot, x0, y0, w, h) {
  const columns = [];
  for (let x = x0; x < x0 + w; ++x) {
    const column = [];
    for (let y = y0; y < y0 + h; ++y) {
      column.push(at(shot, x, y).join(','));
    }
    columns.push(column);
  }
  return columns;
}

// Where the score is drawn.
export const scoreOf = (shot) => JSON.stringify(region(shot, 60, 5, 20, 5));

export const frames = (page) => page.evaluate(() => Module.frames);

// Resolves once frame n has finished and its picture is in the canvas.
export async function untilShown(page, n) {
  await page.waitForFunction((want) => Module.shownFrame >= want, n, { polling: 5, timeout: 20_000 });
}

export async function untilFrame(page, n) {
  await page.waitForFunction((want) => Module.frames >= want, n, { polling: 5, timeout: 20_000 });
}

// Holds something while exactly the next `count` frames run: pressed right
// after one frame, released right after the count-th frame that follows, so
// that the 10 ms samples around each edge lie far from any frame's start.
// press and release are async functions; returns the last frame held.
export async function holdFor(page, press, release, count) {
  const start = (await frames(page)) + 1;
  await untilFrame(page, start);
  await press();
  await untilFrame(page, start + count);
  await release();
  return start + count;
}

export const holdKey = (page, key, count) =>
  holdFor(page, () => page.keyboard.down(key), () => page.keyboard.up(key), count);

// From the start: backwards (east) until the wall stops the car at column
// stopX (the shipped level's CAR_BLOCKED_X unless given), then quarter turns
// to the right until the car faces the wall (its picture is then its west
// picture mirrored). A one-frame hold turns once, unless a busy machine runs
// two frames back to back without a key sample between them, so the turns
// are checked rather than counted. hold(what, count) holds 'down' or 'right'
// for count frames. Returns the car's east picture.
export async function driveToWall(page, hold, stopX = CAR_BLOCKED_X) {
  const driven = await hold('down', 12);
  await untilShown(page, driven + 1);
  const west = region(await snapshot(page), stopX, CAR_START.y, CAR_SIZE, CAR_SIZE);
  const east = JSON.stringify([...west].reverse());
  for (let turns = 0; turns < 12; ++turns) {
    const turned = await hold('right', 1);
    await untilShown(page, turned + 1);
    const car = region(await snapshot(page), stopX, CAR_START.y, CAR_SIZE, CAR_SIZE);
    if (JSON.stringify(car) === east) {
      return car;
    }
  }
  throw new Error('the car never came to face the wall');
}

// Resolves to how long the score on the picture took to change from
// `before`: { frames, ms } counted from now, or null when maxFrames more
// frames came and went without a change. Counted in game frames because a
// busy machine stretches wall time; ms is what the player waited.
export async function untilScoreChanges(page, before, maxFrames) {
  const began = Date.now();
  const first = await frames(page);
  for (;;) {
    const shot = await snapshot(page);
    if (scoreOf(shot) !== before) {
      return { frames: shot.frame - first, ms: Date.now() - began };
    }
    if (shot.frame > first + maxFrames) {
      return null;
    }
    await untilShown(page, shot.frame + 1);
  }
}

// What a desktop player does for `ms`: a held arrow auto-repeating (each
// further keydown of a held key is a repeat) and the mouse moving over the
// picture. Returns how many repeats and moves were sent.
export async function repeatsAndMouse(page, key, ms) {
  const box = await page.locator('#canvas').boundingBox();
  await page.keyboard.down(key);
  let repeats = 0;
  let moves = 0;
  const end = Date.now() + ms;
  while (Date.now() < end) {
    await page.keyboard.down(key);
    ++repeats;
    for (let i = 0; i < 2; ++i) {
      await page.mouse.move(box.x + 20 + ((moves * 37) % (box.width - 40)),
                            box.y + 20 + ((moves * 53) % (box.height - 40)));
      ++moves;
    }
  }
  await page.keyboard.up(key);
  return { repeats, moves };
}
