// Level and run links: a level file's bytes carried in a URL fragment,
// "#level=" and the bytes compressed as a raw DEFLATE stream, written in
// base64url without padding; a run file's the same way after "#run=". Both
// kinds share the codec, its limit and its refusals; only the key and the
// sentences differ (`what`: 'level' or 'run'). The fragment never reaches a
// server. This module only turns bytes into payloads and back; it knows
// nothing of pages, so node's tests import it as it is. carblast-check link
// and unlink read and write the same links (src/data/link_codec.cpp);
// tests/data/level_link_vectors.txt holds both to the same bytes and
// sentences.

export const KEY = '#level=';
export const RUN_KEY = '#run=';

// A link that unpacks to more than this is refused; exactly this is kept.
export const MAX_BYTES = 1 << 20;

// Compressed bytes fed to the decompressor at a time: DEFLATE unpacks at most
// about 1:1032, so one piece never yields much more than the limit.
const PIECE = 512;

// The longest payload read at all: MAX_BYTES in stored DEFLATE blocks of
// 1 KiB or more (5 bytes of header each; zlib's are 16 KiB), in base64url.
// A longer text could only unpack to more than the limit.
const MAX_PACKED = MAX_BYTES + 5 * (MAX_BYTES / 1024) + 64;
const MAX_TEXT = Math.ceil((MAX_PACKED * 4) / 3);

// The sentence a refused link gives, by its kind, for a level link or a run
// link (`what`); carblast-check unlink and carblast-replay say the same. The
// two differ in the word and in why a link that is too large is refused.
const TOO_LARGE = { level: 'far more than any level', run: 'more than a run link may carry' };
const SENTENCES = Object.freeze({
  base64: (what) => `This ${what} link is damaged: it holds characters a ${what} link never has, or it was cut short.`,
  deflate: (what) => `This ${what} link is damaged: its ${what} cannot be unpacked.`,
  large: (what) => `This ${what} link unpacks to more than 1 MiB, ${TOO_LARGE[what]}, so it is not opened.`,
  browser: (what) => `This browser cannot unpack ${what} links; a recent Chrome, Edge, Firefox or Safari can.`,
});

export const linkSentence = (kind, what = 'level') => SENTENCES[kind](what);

export class LevelLinkError extends Error {
  constructor(kind, what = 'level') {
    super(linkSentence(kind, what));
    this.name = 'LevelLinkError';
    this.kind = kind;
    this.what = what;
  }
}

const ALPHABET = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_';

export function toBase64url(bytes) {
  let binary = '';
  for (let at = 0; at < bytes.length; at += 0x8000) {
    binary += String.fromCharCode.apply(null, bytes.subarray(at, at + 0x8000));
  }
  return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

// Strict, as the desktop tool: no padding, no other characters, no bits left
// over, so that every level has one spelling.
function fromBase64url(text, what) {
  if (text.length > MAX_TEXT) {
    throw new LevelLinkError('large', what);
  }
  if (!/^[A-Za-z0-9_-]*$/.test(text) || text.length % 4 === 1) {
    throw new LevelLinkError('base64', what);
  }
  const rest = text.length % 4;
  if (rest !== 0) {
    const last = ALPHABET.indexOf(text[text.length - 1]);
    if ((last & (rest === 2 ? 15 : 3)) !== 0) {
      throw new LevelLinkError('base64', what);
    }
  }
  const binary = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
  const bytes = new Uint8Array(binary.length);
  for (let k = 0; k < binary.length; ++k) {
    bytes[k] = binary.charCodeAt(k);
  }
  return bytes;
}

function joined(chunks, total) {
  const out = new Uint8Array(total);
  let at = 0;
  for (const chunk of chunks) {
    out.set(chunk, at);
    at += chunk.byteLength;
  }
  return out;
}

// The payload (the text after "#level=" or "#run=") for a file's bytes.
// Throws a LevelLinkError for more than MAX_BYTES or a browser without
// compression.
export async function encode(bytes, what = 'level') {
  if (bytes.length > MAX_BYTES) {
    throw new LevelLinkError('large', what);
  }
  if (typeof CompressionStream !== 'function') {
    throw new LevelLinkError('browser', what);
  }
  const stream = new Blob([bytes]).stream().pipeThrough(new CompressionStream('deflate-raw'));
  const reader = stream.getReader();
  const chunks = [];
  let total = 0;
  for (;;) {
    const step = await reader.read();
    if (step.done) {
      break;
    }
    chunks.push(step.value);
    total += step.value.byteLength;
  }
  return toBase64url(joined(chunks, total));
}

// The file's bytes a payload holds. Throws a LevelLinkError. The
// compressed bytes go in piece by piece while the output is read, and reading
// stops as soon as the output passes the limit: a small link that would unpack
// to gigabytes costs little more than the limit.
export async function decode(payload, what = 'level') {
  const packed = fromBase64url(payload, what);
  if (typeof DecompressionStream !== 'function') {
    throw new LevelLinkError('browser', what);
  }
  const stream = new DecompressionStream('deflate-raw');
  const writer = stream.writable.getWriter();
  const reader = stream.readable.getReader();
  let stopped = false;
  const feeding = (async () => {
    for (let at = 0; at < packed.length && !stopped; at += PIECE) {
      await writer.write(packed.subarray(at, at + PIECE));
    }
    if (!stopped) {
      await writer.close();
    }
  })().catch(() => {
    // The read side reports the same failure.
  });
  const chunks = [];
  let total = 0;
  try {
    for (;;) {
      const step = await reader.read();
      if (step.done) {
        break;
      }
      total += step.value.byteLength;
      if (total > MAX_BYTES) {
        throw new LevelLinkError('large', what);
      }
      chunks.push(step.value);
    }
  } catch (error) {
    stopped = true;
    reader.cancel().catch(() => {});
    writer.abort().catch(() => {});
    throw error instanceof LevelLinkError ? error : new LevelLinkError('deflate', what);
  }
  await feeding;
  return joined(chunks, total);
}

const BLANKS = /^[ \t\r\n]+|[ \t\r\n]+$/g;

// The payload in a pasted text, as carblast-check unlink finds it: after
// key ("#level=" or "#run=") when the text holds it (a whole address or just
// its fragment), after the key without its "#" at its start, otherwise the
// whole text; blanks around it removed.
export function payloadOf(text, key = KEY) {
  let rest = text;
  const at = rest.indexOf(key);
  if (at >= 0) {
    rest = rest.slice(at + key.length);
  } else if (rest.startsWith(key.slice(1))) {
    rest = rest.slice(key.length - 1);
  }
  return rest.replace(BLANKS, '');
}

// The payload of an address's fragment (location.hash), or null when the
// fragment holds no link with key.
export function fragmentPayload(hash, key = KEY) {
  return hash.startsWith(key) ? hash.slice(key.length) : null;
}

// The address of the game page in the folder of base, opening payload.
export function gameLink(base, payload, key = KEY) {
  return new URL('carblast.html', base).href.replace(/[?#].*$/, '') + key + payload;
}
