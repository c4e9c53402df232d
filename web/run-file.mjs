// The run file in the browser: a game as the level it was played on and
// what each frame read. One format for the desktop, the browser and the
// tools; the C++ reader (src/data/run_file.cpp) and this one are held to the
// same texts, places and sentences by tests/data/run_file_vectors.txt.
//
//   carblast run 1
//   level <B>
//   <exactly B bytes: the level file>
//   frames <N>
//   <N frame letters, 80 to a line; the last line holds the rest>
//   end score <S> car <x> <y> <direction> <anim_frame> projectile <life> <x> <y> <direction> level-crc32 <hex8>
//
// No DOM here: node's tests import it as it is.

export const LETTERS = 'ABCDEFGHIJKLMNOPQRSTUVWXYZ234567';
export const MAX_FRAMES = 864_000; // 24 hours
export const LETTERS_PER_LINE = 80;
export const MAX_LEVEL_BYTES = 1 << 20;
export const MAX_FILE_BYTES = 2 << 20;
export const FRAME_PERIOD_MS = 100;

// The end line's fields, in its order.
export const END_FIELDS = [
  'score', 'carX', 'carY', 'carDirection', 'carAnimFrame',
  'projectileLife', 'projectileX', 'projectileY', 'projectileDirection', 'levelCrc32',
];

// One sentence for a player per fault, by the C++ reader's status names.
export const MESSAGES = Object.freeze({
  RUN_OK: 'The run is whole.',
  RUN_TOO_LARGE: 'This run is larger than 2 MiB, more than any run of 24 hours, so it is not opened.',
  RUN_NOT_A_RUN: 'This is not a run: a run\'s first line is "carblast run 1".',
  RUN_CR_LF: 'This run\'s lines end in CR LF; a run\'s lines end in LF alone, so it was changed on the way.',
  RUN_BAD_LEVEL_LINE: 'This run\'s second line is not "level" and the level\'s length in bytes.',
  RUN_LEVEL_TOO_LARGE: 'This run\'s level is larger than 1 MiB, far more than any level, so it is not opened.',
  RUN_LEVEL_LENGTH: 'This run\'s level is not as long as its "level" line says: the "frames" line does not follow it.',
  RUN_BAD_FRAMES_LINE: 'This run\'s "frames" line does not hold a number of frames.',
  RUN_TOO_MANY_FRAMES: 'This run is longer than 24 hours (864,000 frames), the longest a run may be.',
  RUN_BAD_LETTER: 'This run holds a character that is not a frame letter.',
  RUN_NO_END: 'This run has no end line: it was cut short.',
  RUN_FRAME_COUNT: 'This run\'s frame letters do not number what its "frames" line says.',
  RUN_FRAME_LINES: 'This run\'s frame letters are not written 80 to a line.',
  RUN_BAD_END: 'This run\'s end line is not in the form of one.',
  RUN_AFTER_END: 'This run goes on after its end line.',
});

export class RunFileError extends Error {
  // status: a key of MESSAGES; line and column from 1 (0, 0 for the whole text).
  constructor(status, line, column) {
    super(MESSAGES[status]);
    this.name = 'RunFileError';
    this.status = status;
    this.line = line;
    this.column = column;
  }
}

// What a frame letter says: the keys held and the Ctrl release; null for a
// character that is no letter.
export function frameKeys(letter) {
  const v = LETTERS.indexOf(letter);
  if (v < 0 || letter.length !== 1) {
    return null;
  }
  return { up: (v & 1) !== 0, down: (v & 2) !== 0, left: (v & 4) !== 0, right: (v & 8) !== 0, ctrlRelease: (v & 16) !== 0 };
}

const LF = 10;
const code = (s) => Array.from(s, (c) => c.charCodeAt(0));
const IS_LETTER = new Uint8Array(256);
for (const c of code(LETTERS)) {
  IS_LETTER[c] = 1;
}

// The reader's place in the bytes; fail() throws with the place of a fault.
class Cursor {
  constructor(bytes) {
    this.b = bytes;
    this.pos = 0;
  }
  fail(status, at) {
    let line = 1;
    let lineStart = 0;
    for (let k = 0; k < at && k < this.b.length; ++k) {
      if (this.b[k] === LF) {
        ++line;
        lineStart = k + 1;
      }
    }
    throw new RunFileError(status, line, at - lineStart + 1);
  }
  looking(word) {
    const c = code(word);
    return c.every((ch, k) => this.b[this.pos + k] === ch);
  }
  take(word) {
    if (!this.looking(word)) {
      return false;
    }
    this.pos += word.length;
    return true;
  }
  digit() {
    const ch = this.b[this.pos];
    return ch >= 48 && ch <= 57;
  }
}

// An unsigned decimal without leading zeros, at most limit, then an LF.
function takeCount(c, limit, malformed, tooLarge) {
  const start = c.pos;
  if (!c.digit()) {
    c.fail(malformed, start);
  }
  let value = 0;
  while (c.digit()) {
    value = Math.min(value * 10 + (c.b[c.pos] - 48), limit + 1);
    ++c.pos;
  }
  if (c.b[start] === 48 && c.pos - start > 1) {
    c.fail(malformed, start);
  }
  if (!c.take('\n')) {
    c.fail(malformed, c.pos);
  }
  if (value > limit) {
    c.fail(tooLarge, start);
  }
  return value;
}

// A signed 32-bit decimal as the writer writes it.
function takeSigned(c) {
  const start = c.pos;
  const negative = c.take('-');
  const digits = c.pos;
  let magnitude = 0;
  while (c.digit() && c.pos - digits < 11) {
    magnitude = magnitude * 10 + (c.b[c.pos] - 48);
    ++c.pos;
  }
  const count = c.pos - digits;
  const v = negative ? -magnitude : magnitude;
  if (count === 0 || count > 10 || (count > 1 && c.b[digits] === 48) || (negative && magnitude === 0) ||
      c.digit() || v < -2147483648 || v > 2147483647) {
    c.fail('RUN_BAD_END', start);
  }
  return v;
}

function takeHex8(c) {
  const start = c.pos;
  let value = 0;
  for (let k = 0; k < 8; ++k) {
    const ch = c.b[c.pos];
    const nibble = ch >= 48 && ch <= 57 ? ch - 48 : ch >= 97 && ch <= 102 ? ch - 87 : -1;
    if (nibble < 0) {
      c.fail('RUN_BAD_END', start);
    }
    value = value * 16 + nibble;
    ++c.pos;
  }
  return value;
}

const END_WORDS = ['end score ', ' car ', ' ', ' ', ' ', ' projectile ', ' ', ' ', ' ', ' level-crc32 '];

function takeEndLine(c) {
  const end = {};
  END_FIELDS.forEach((name, k) => {
    if (!c.take(END_WORDS[k])) {
      c.fail('RUN_BAD_END', c.pos);
    }
    end[name] = name === 'levelCrc32' ? takeHex8(c) : takeSigned(c);
  });
  if (!c.take('\n')) {
    c.fail('RUN_BAD_END', c.pos);
  }
  return end;
}

// The frame lines up to the end line. Faults of the letters come first,
// then a missing end line, then the count, then the layout.
function takeLetters(c, frames, framesAt) {
  const pieces = [];
  let total = 0;
  let layoutFault = -1;
  let shortSeen = false;
  while (c.pos < c.b.length && !c.looking('end')) {
    const lineStart = c.pos;
    while (c.pos < c.b.length && c.b[c.pos] !== LF) {
      if (!IS_LETTER[c.b[c.pos]]) {
        c.fail('RUN_BAD_LETTER', c.pos);
      }
      ++c.pos;
    }
    const length = c.pos - lineStart;
    if (total + length > MAX_FRAMES) {
      c.fail('RUN_FRAME_COUNT', framesAt);
    }
    pieces.push(String.fromCharCode(...c.b.subarray(lineStart, c.pos)));
    total += length;
    if (layoutFault < 0 && (length === 0 || length > LETTERS_PER_LINE || shortSeen)) {
      layoutFault = lineStart;
    }
    shortSeen ||= length !== LETTERS_PER_LINE;
    if (c.pos < c.b.length) {
      ++c.pos;
    }
  }
  if (c.pos >= c.b.length) {
    c.fail('RUN_NO_END', c.b.length);
  }
  if (total !== frames) {
    c.fail('RUN_FRAME_COUNT', framesAt);
  }
  if (layoutFault >= 0) {
    c.fail('RUN_FRAME_LINES', layoutFault);
  }
  return pieces.join('');
}

// Reads a whole run file (a Uint8Array): { level: Uint8Array, letters:
// string, end: {END_FIELDS} }. Throws a RunFileError for anything else.
export function readRun(bytes) {
  if (bytes.length > MAX_FILE_BYTES) {
    throw new RunFileError('RUN_TOO_LARGE', 0, 0);
  }
  const c = new Cursor(bytes);
  if (c.looking('carblast run 1\r\n')) {
    c.fail('RUN_CR_LF', 14);
  }
  if (!c.take('carblast run 1\n')) {
    c.fail('RUN_NOT_A_RUN', 0);
  }
  if (!c.take('level ')) {
    c.fail('RUN_BAD_LEVEL_LINE', c.pos);
  }
  const size = takeCount(c, MAX_LEVEL_BYTES, 'RUN_BAD_LEVEL_LINE', 'RUN_LEVEL_TOO_LARGE');
  const levelStart = c.pos;
  if (bytes.length - levelStart < size) {
    c.fail('RUN_LEVEL_LENGTH', bytes.length);
  }
  c.pos += size;
  if (!c.take('\n') || !c.take('frames ')) {
    c.fail('RUN_LEVEL_LENGTH', levelStart + size);
  }
  const framesAt = c.pos;
  const frames = takeCount(c, MAX_FRAMES, 'RUN_BAD_FRAMES_LINE', 'RUN_TOO_MANY_FRAMES');
  const letters = takeLetters(c, frames, framesAt);
  const end = takeEndLine(c);
  if (c.pos !== bytes.length) {
    c.fail('RUN_AFTER_END', c.pos);
  }
  return { level: bytes.slice(levelStart, levelStart + size), letters, end };
}

// The run file's bytes of { level, letters, end }, exactly as the desktop
// writes them.
export function writeRun({ level, letters, end }) {
  const lines = [];
  for (let k = 0; k < letters.length; k += LETTERS_PER_LINE) {
    lines.push(`${letters.slice(k, k + LETTERS_PER_LINE)}\n`);
  }
  const fields = END_FIELDS.map((name, k) =>
    END_WORDS[k] + (name === 'levelCrc32' ? (end[name] >>> 0).toString(16).padStart(8, '0') : String(end[name])));
  const head = new TextEncoder().encode(`carblast run 1\nlevel ${level.length}\n`);
  const tail = new TextEncoder().encode(`\nframes ${letters.length}\n${lines.join('')}${fields.join('')}\n`);
  const out = new Uint8Array(head.length + level.length + tail.length);
  out.set(head, 0);
  out.set(level, head.length);
  out.set(tail, head.length + level.length);
  return out;
}
