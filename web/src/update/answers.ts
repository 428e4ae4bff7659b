// The shell's answers to an update check and its download progress, checked where they enter.
// Loaded with the first check: the panel paints before the schema library is needed.
import { z } from 'zod';

export const UpdateFoundSchema = z.object({
  id: z.number().int().positive(),
  version: z.string(),
  notes: z.string().nullable().optional(),
  rawJson: z.unknown(),
});

export const ProgressSchema = z.discriminatedUnion('event', [
  z.object({ id: z.number(), event: z.literal('started'), contentLength: z.number().nonnegative().nullable() }),
  z.object({ id: z.number(), event: z.literal('progress'), chunkLength: z.number().nonnegative() }),
  z.object({ id: z.number(), event: z.literal('finished') }),
]);
