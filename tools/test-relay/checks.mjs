// The relay's own field rules for every operation, written from the records'
// limits. They are deliberately independent of the page's schemas: a page
// that sends something wrong is refused here with the code a relay gives.

/** A refusal with a relay error code; thrown by rules and handlers. */
export class Refusal extends Error {
  constructor(code) {
    super(code);
    this.code = code;
  }
}

export const refuse = (code) => {
  throw new Refusal(code);
};
const invalid = () => refuse('INVALID');

export const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;

export const actionKinds = ['pat', 'miss', 'water', 'meal', 'rest', 'night', 'drawing', 'card', 'card_reply', 'hug', 'hug_back', 'poke', 'poke_back', 'note', 'note_reply'];
export const moods = ['normal', 'happy', 'sad', 'tired', 'miss'];
export const activities = ['free', 'focus', 'meeting', 'rest'];
export const careKinds = ['feed', 'play', 'clean', 'sleep'];
export const decorations = ['none', 'collar', 'scarf'];
const strokeColors = ['#604c47', '#db867e', '#dfa955', '#89a48b', '#8999bb', '#fffaf3'];
const strokeWidths = [3, 7, 14, 28];

// ---- value rules: each returns the value to use, or refuses ----

export const bool = (v) => (typeof v === 'boolean' ? v : invalid());
export const uuid = (v) => (typeof v === 'string' && UUID.test(v) ? v : invalid());
export const oneOf = (values) => (v) => (values.includes(v) ? v : invalid());
export const intIn = (lo, hi) => (v) => (Number.isInteger(v) && v >= lo && v <= hi ? v : invalid());
/** Trimmed text whose trimmed length (UTF-16 units) lies in [min, max]. */
export const trimmed = (min, max) => (v) => {
  if (typeof v !== 'string') invalid();
  const t = v.trim();
  return t.length >= min && t.length <= max ? t : invalid();
};
export const textUpTo = (max) => (v) => (typeof v === 'string' && v.length <= max ? v : invalid());
export const eightDigits = (v) => (typeof v === 'string' && /^\d{8}$/.test(v) ? v : invalid());

/** Marks a field as optional: absent stays absent. */
export const optional = (rule) => Object.assign((v) => rule(v), { optional: true });

/** Checks an object's members exactly: no member missing, none extra. */
export function record(rules, value) {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) invalid();
  for (const key of Object.keys(value)) if (!Object.hasOwn(rules, key)) invalid();
  const out = {};
  for (const [key, rule] of Object.entries(rules)) {
    if (value[key] === undefined) {
      if (!rule.optional) invalid();
      continue;
    }
    out[key] = rule(value[key]);
  }
  return out;
}
export const shape = (rules) => (v) => record(rules, v);

// ---- records ----

export function isValidDate(text) {
  if (typeof text !== 'string' || !/^\d{4}-\d{2}-\d{2}$/.test(text)) return false;
  const t = Date.parse(`${text}T00:00:00Z`);
  if (Number.isNaN(t) || new Date(t).toISOString().slice(0, 10) !== text) return false;
  return text >= '1900-01-01' && text <= '2199-12-31';
}

export function day(v) {
  const d = record(
    {
      title: trimmed(1, 24),
      date: (x) => (isValidDate(x) ? x : invalid()),
      kind: oneOf(['together', 'meet', 'birthday', 'anniversary']),
      annual: bool,
      remind: oneOf([0, 1, 3, 7]),
    },
    v,
  );
  if (d.annual && d.kind !== 'birthday' && d.kind !== 'anniversary') invalid();
  return d;
}

const coordinate = (max) => (x) => (typeof x === 'number' && Number.isFinite(x) && x >= 0 && x <= max ? x : invalid());

export function drawing(v) {
  const d = record(
    {
      strokes: (strokes) => {
        if (!Array.isArray(strokes) || strokes.length < 1 || strokes.length > 100) invalid();
        return strokes.map((s) =>
          record(
            {
              color: oneOf(strokeColors),
              width: oneOf(strokeWidths),
              points: (points) => {
                if (!Array.isArray(points) || points.length < 1 || points.length > 1200) invalid();
                return points.map((p) => (Array.isArray(p) && p.length === 2 ? [coordinate(512)(p[0]), coordinate(400)(p[1])] : invalid()));
              },
            },
            s,
          ),
        );
      },
    },
    v,
  );
  if (d.strokes.reduce((n, s) => n + s.points.length, 0) > 5000) invalid();
  if (JSON.stringify(v).length > 160_000) invalid();
  return d;
}

/** A profile as `profile.set` carries it: without `expires` and `updated`. */
export const sentProfile = shape({
  avatar: optional(oneOf(['cloud', 'cool-cat'])),
  nickname: trimmed(1, 16),
  color: oneOf(['peach', 'sage', 'lavender']),
  mood: oneOf(moods),
  activity: oneOf(activities),
});
