// Field building blocks shared by the record and operation schemas.
import { z } from 'zod';

/**
 * A text whose white space at both ends is removed before it is measured;
 * the trimmed text is the parsed value. Lengths are UTF-16 code units.
 */
export function trimmedText(min: number, max: number) {
  return z.string().trim().min(min).max(max);
}

const UUID_SHAPE = /^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$/;

/** A UUID in its canonical 36-character text form (any version). */
export const uuid = z.string().regex(UUID_SHAPE);

export function isUuid(text: string): boolean {
  return UUID_SHAPE.test(text);
}

/** Milliseconds since the Unix epoch. */
export const time = z.number();
