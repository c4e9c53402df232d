// The collection of levels as the pages read it: its manifest (levels.txt
// beside the pages; levels/levels.txt in the source, whose top comment says
// the format) read by the same rules as the game's reader
// (src/program/level_collection.cpp), both held to the cases of
// tests/data/level_collection_cases.txt, and the names the browser build
// gives each level's files.

export const MANIFEST = 'levels.txt';
export const SOURCE_NAME = 'levels/levels.txt';
export const MAX_BYTES = 64 << 10;
export const MAX_LEVELS = 500;
const NAME_MAX = 24;
const FILE_MAX = 120;
const TEXT_MAX = 40;

// A level's files in the browser build, all beside the pages (the server
// serves plain names only): its level file, its demo run and its picture.
export const levelFiles = (name) => ({
  level: `level-${name}.dat`,
  run: `level-${name}.run`,
  picture: `level-${name}.png`,
});

// A control character: below U+0020, or DEL.
const isControl = (c) => c.codePointAt(0) < 0x20 || c === '\u007f';
const hasControl = (text) => [...text].some(isControl);
// ignoreBOM keeps a byte-order mark as a character, as the game's reader does.
const decoder = new TextDecoder('utf-8', { fatal: true, ignoreBOM: true });

export const isShortName = (text) => new RegExp(`^[a-z][a-z0-9-]{0,${NAME_MAX - 1}}$`).test(text);

// A field as a sentence quotes it: control characters as '?', at most
// TEXT_MAX characters.
function shown(field) {
  const characters = [...field];
  const cut = characters.slice(0, TEXT_MAX).map((c) => (isControl(c) ? '?' : c)).join('');
  return characters.length > TEXT_MAX ? `${cut}...` : cut;
}

function isLevelFile(file) {
  if (file.length === 0 || file.length > FILE_MAX) {
    return false;
  }
  const segments = file.split('/');
  const last = segments[segments.length - 1];
  return segments.every((s) => /^[A-Za-z0-9_][A-Za-z0-9_.-]*$/.test(s)) &&
    last.length > 4 && last.endsWith('.dat');
}

function isLevelText(text) {
  const count = [...text].length;
  return count >= 1 && count <= TEXT_MAX && !text.startsWith(' ') && !text.endsWith(' ') &&
    !hasControl(text);
}

function fieldFault(fields) {
  if (fields.length !== 4) {
    return `${fields.length} field(s), not 4 (name, file, title, author) separated by one TAB each`;
  }
  const [name, file, title, author] = fields;
  if (!isShortName(name)) {
    return `name '${shown(name)}': 1 to ${NAME_MAX} lower-case letters, digits and '-', a letter first`;
  }
  if (!isLevelFile(file)) {
    return `file '${shown(file)}': a path below the data folder ending in .dat, as levels/${name}.dat`;
  }
  for (const [what, text] of [['title', title], ['author', author]]) {
    if (!isLevelText(text)) {
      return `${what} '${shown(text)}': 1 to ${TEXT_MAX} characters, no control characters, no blanks at either end`;
    }
  }
  return '';
}

// The fault of a line that holds a level, or '' with the level added.
function addLevel(text, line, levels) {
  const fields = text.split('\t');
  const fault = fieldFault(fields);
  if (fault !== '') {
    return fault;
  }
  const [name, file, title, author] = fields;
  for (const [what, value] of [['name', name], ['title', title]]) {
    const earlier = levels.find((level) => level[what] === value);
    if (earlier) {
      return `${what} '${shown(value)}' is taken by line ${earlier.line}`;
    }
  }
  if (levels.length === MAX_LEVELS) {
    return `more than ${MAX_LEVELS} levels`;
  }
  levels.push({ line, name, file, title, author });
  return '';
}

// The manifest's bytes (a Uint8Array): { levels: [{ line, name, file, title,
// author }], sentence: null }, or { levels: [], sentence } with the one
// sentence that refuses it, naming `source` and the line at fault.
export function readCollection(bytes, source = SOURCE_NAME) {
  if (bytes.length > MAX_BYTES) {
    return { levels: [], sentence: `${source}: larger than ${MAX_BYTES >> 10} KiB, far more than a manifest holds` };
  }
  const levels = [];
  for (let start = 0, line = 1; start < bytes.length; line += 1) {
    const found = bytes.indexOf(10, start);
    const end = found < 0 ? bytes.length : found;
    let text = null;
    try {
      text = decoder.decode(bytes.subarray(start, end));
    } catch {
      // not UTF-8: said below
    }
    start = end + 1;
    let fault;
    if (text === null) {
      fault = 'not UTF-8 text';
    } else if (found < 0) {
      fault = 'the last line has no line end';
    } else if (text === '' || text.startsWith('#')) {
      continue;
    } else if (text.includes('\r')) {
      fault = 'a CR in the line: lines end in LF alone';
    } else {
      fault = addLevel(text, line, levels);
    }
    if (fault !== '') {
      return { levels: [], sentence: `${source}:${line}: ${fault}` };
    }
  }
  return levels.length === 0 ? { levels, sentence: `${source}: no levels` } : { levels, sentence: null };
}

// The collection of the browser build: its levels, or an Error with the
// sentence that refuses it (or says why it did not load).
export async function loadCollection() {
  const response = await fetch(MANIFEST);
  if (!response.ok) {
    throw new Error(`${MANIFEST}: ${response.status} ${response.statusText}`.trim());
  }
  const { levels, sentence } = readCollection(new Uint8Array(await response.arrayBuffer()));
  if (sentence !== null) {
    throw new Error(sentence);
  }
  return levels;
}

// The bytes of a level's file in the browser build.
export async function fetchLevelFile(name, kind) {
  const response = await fetch(levelFiles(name)[kind]);
  if (!response.ok) {
    throw new Error(`${levelFiles(name)[kind]}: ${response.status} ${response.statusText}`.trim());
  }
  return new Uint8Array(await response.arrayBuffer());
}
