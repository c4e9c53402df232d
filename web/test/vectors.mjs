// Reading the golden vectors that the C++ tests read too: the level and run
// links of tests/data/level_link_vectors.txt, and the run reader's sentences
// of tests/data/run_file_vectors.txt (each format is described at the top of
// its file).
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
const STORED_BLOCK = 16384;

// count copies of byte in stored DEFLATE blocks, as zlib writes bytes it
// cannot pack.
function stored(count, byte) {
  const blocks = Math.max(1, Math.ceil(count / STORED_BLOCK));
  const out = new Uint8Array(count + 5 * blocks);
  let at = 0;
  for (let left = count, k = 0; k < blocks; ++k) {
    const size = Math.min(left, STORED_BLOCK);
    left -= size;
    out.set([k === blocks - 1 ? 1 : 0, size & 255, size >> 8, ~size & 255, (~size >> 8) & 255], at);
    out.fill(byte, at + 5, at + 5 + size);
    at += 5 + size;
  }
  return out;
}

function payload(form) {
  const m = /^stored:(\d+):([0-9a-f]{2})$/.exec(form);
  return m ? Buffer.from(stored(Number(m[1]), parseInt(m[2], 16))).toString('base64url') : form;
}

function bytes(form) {
  const [kind, ...rest] = form.split(':');
  if (kind === 'hex') {
    return new Uint8Array(Buffer.from(rest[0], 'hex'));
  }
  if (kind === 'repeat') {
    return new Uint8Array(Number(rest[0])).fill(parseInt(rest[1], 16));
  }
  if (kind === 'file') {
    return new Uint8Array(readFileSync(path.join(ROOT, rest.join(':'))));
  }
  throw new Error(`unknown bytes "${form}" in the level link vectors`);
}

// { sentences: {kind: text}, accept: [{name, payload, bytes}],
//   refuse: [{name, payload, kind}], paste: [{text, payload}],
//   runSentences: {kind: text}, runPaste: [{text, payload}] }
export function linkVectors() {
  const text = readFileSync(path.join(ROOT, 'tests', 'data', 'level_link_vectors.txt'), 'utf8');
  const out = { sentences: {}, accept: [], refuse: [], paste: [], runSentences: {}, runPaste: [] };
  for (const line of text.split('\n')) {
    if (line === '' || line.startsWith('#')) {
      continue;
    }
    const f = line.split('\t');
    if (f[0] === 'sentence') {
      out.sentences[f[1]] = f[2];
    } else if (f[0] === 'accept') {
      out.accept.push({ name: f[1], payload: payload(f[2]), bytes: bytes(f[3]) });
    } else if (f[0] === 'refuse') {
      out.refuse.push({ name: f[1], payload: payload(f[2]), kind: f[3] });
    } else if (f[0] === 'paste') {
      out.paste.push({ text: f[1], payload: f[2] });
    } else if (f[0] === 'run-sentence') {
      out.runSentences[f[1]] = f[2];
    } else if (f[0] === 'run-paste') {
      out.runPaste.push({ text: f[1], payload: f[2] });
    }
  }
  return out;
}

// The run reader's sentence for each status, by its C++ name: the vectors'
// "sentences" block, one "sentence STATUS TEXT" a line.
export function runSentences() {
  const text = readFileSync(path.join(ROOT, 'tests', 'data', 'run_file_vectors.txt'), 'utf8');
  const block = text.split(/\n\n+/).map((b) => b.split('\n').filter((l) => l !== '' && !l.startsWith('#')))
    .find((lines) => lines[0] === 'sentences');
  return Object.fromEntries(block.slice(1).map((line) => {
    const [, status, ...words] = line.split(' ');
    return [status, words.join(' ')];
  }));
}
