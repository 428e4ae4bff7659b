// Field building blocks shared by the record and operation schemas.
import { z } from 'zod';
import { ID_MAX } from './limits';

// Text limits count UTF-16 code units (String#length); the schema library's own
// min/max count code points, so an emoji would count once instead of twice. Its max
// stands in front all the same: never tighter than the limit, it states the bound where
// the check of what the relay sends can read it.
const atLeast = (min: number) => (s: string) => s.length >= min;
const atMost = (max: number) => (s: string) => s.length <= max;

/** A text of at most `max` UTF-16 code units, taken as it is. */
export function textUpTo(max: number) {
  return z.string().max(max).refine(atMost(max), `at most ${max} UTF-16 code units`);
}

/**
 * A text whose white space at both ends is removed before it is measured;
 * the trimmed text is the parsed value.
 */
export function trimmedText(min: number, max: number) {
  return z
    .string()
    .trim()
    .max(max)
    .refine(atLeast(min), `at least ${min} UTF-16 code units`)
    .refine(atMost(max), `at most ${max} UTF-16 code units`);
}

const UUID_SHAPE = /^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$/;

/** A UUID in its canonical 36-character text form (any version). */
export const uuid = z.string().length(36).regex(UUID_SHAPE);

export function isUuid(text: string): boolean {
  return UUID_SHAPE.test(text);
}

/** An id that the relay assigns (of a record, a user, a pair, a request): opaque text. */
export const relayId = textUpTo(ID_MAX);

/** Milliseconds since the Unix epoch. */
export const time = z.number();
