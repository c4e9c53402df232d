// What the workshop calls things: the cell values a level maker paints with,
// what a cell's value means in the game, and lint's findings in the
// workshop's words.

const COLOUR_NAMES = ['black', 'blue', 'green', 'cyan', 'red', 'magenta', 'brown', 'light grey',
  'dark grey', 'light blue', 'light green', 'light cyan', 'light red', 'light magenta',
  'yellow', 'white'];

// Floor, the two kinds of invisible wall and the fourteen colours a visible
// wall can have.
export const PALETTE = [
  { value: 1, label: 'floor', help: 'the car drives and shots fly over it' },
  { value: 0, label: 'invisible wall', help: 'blocks like a wall, shows black (0, as a missing number reads)' },
  { value: -1, label: 'invisible wall (−1)', help: 'blocks like a wall, shows black; a negative value marks it as meant' },
  ...COLOUR_NAMES.slice(2).map((name, k) => ({ value: k + 2, label: `wall: ${name}`, help: `a wall in colour ${k + 2}` })),
];

export const FLOOR = 1;
export const BORDER_WALL = 8; // dark grey, the shipped level's border

export function meaning(v) {
  if (v === FLOOR) {
    return 'floor';
  }
  if (v <= 0) {
    return 'invisible wall';
  }
  if (v < 16) {
    return `wall: ${COLOUR_NAMES[v]}`;
  }
  return `wall in colour ${v & 0xff} of the wider palette`;
}

const plural = (n, one, many) => `${n} ${n === 1 ? one : many}`;

// One finding as the list shows it: where in the file and on the grid, and
// what; lint's errors are what the game reads differently from what the text
// seems to say, its warnings what is worth a look.
export function findingText(f, w, h) {
  const where = f.cell >= 0 && f.cell < w * h ? ` (cell ${f.cell % w}, ${Math.floor(f.cell / w)})` : '';
  const kind = f.severity === 'error' ? 'to mend' : 'worth a look';
  return `line ${f.line}, column ${f.column}${where} — ${kind}: ${f.message}`;
}

// The line above the findings.
export function lintSummary({ errors, warnings }, asOpened) {
  const of = asOpened ? 'As opened: ' : '';
  if (errors + warnings === 0) {
    return `${of}no findings: the game reads this level exactly as it is drawn.`;
  }
  return `${of}${plural(errors, 'thing', 'things')} to mend and ${plural(warnings, 'thing', 'things')} worth a look` +
    (asOpened ? ' (Save writes the grid in the shipped layout, which mends the layout ones).' : '.');
}
