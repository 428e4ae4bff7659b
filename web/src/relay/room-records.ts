// The shared room: chat, memories, icebreaker tasks, AI suggestions and the shared pet.
import { z } from 'zod';
import { time, trimmedText, uuid } from './fields';
import { gamePhases, petCareKinds, petDecorations, petKinds, taskPhases } from './labels';
import { CHAT_TEXT_MAX, GAME_ROUNDS, MEMORY_TEXT_MAX, PET_NAME_MAX, SUGGESTION_SOURCES_MAX, TASK_GOAL_MAX } from './limits';
import { daySchema, profileSchema } from './records';

export const consentSchema = z.object({ chatAI: z.boolean(), tasks: z.boolean() });
export type Consent = z.infer<typeof consentSchema>;

export const chatMessageSchema = z.object({
  id: z.string(),
  sender: z.string(),
  text: trimmedText(1, CHAT_TEXT_MAX),
  at: time,
  citations: z.array(z.string()),
});
export type ChatMessage = z.infer<typeof chatMessageSchema>;

export const memorySchema = z.object({
  id: z.string(),
  text: trimmedText(1, MEMORY_TEXT_MAX),
  accepted: z.boolean(),
  creator: z.string(),
});
export type Memory = z.infer<typeof memorySchema>;

export const taskSchema = z.object({
  id: z.string(),
  mine: z.boolean(),
  phase: z.enum(taskPhases),
  goal: trimmedText(1, TASK_GOAL_MAX),
  at: time,
  turns: z.array(z.object({ role: z.enum(['user', 'assistant']), text: z.string() })),
  shares: z.array(z.object({ from: z.string(), text: z.string() })),
  proposal: z.object({ from: z.string(), text: z.string() }).optional(),
  agreement: z.string().optional(),
});
export type Task = z.infer<typeof taskSchema>;

const sources = z.array(uuid).min(1).max(SUGGESTION_SOURCES_MAX);

export const suggestionSchema = z.discriminatedUnion('kind', [
  z.object({ kind: z.literal('memory'), text: trimmedText(1, MEMORY_TEXT_MAX), sources }),
  z.object({ kind: z.literal('day'), day: daySchema, sources }),
]);
export type Suggestion = z.infer<typeof suggestionSchema>;

export const petCareKindSchema = z.enum(petCareKinds);

export const petPhotoSchema = z.object({
  id: z.string(),
  at: time,
  name: z.string(),
  kind: z.enum(petKinds),
  decoration: z.enum(petDecorations),
  // [mine, the partner's] at the time of the photo; either may be missing.
  profiles: z.array(profileSchema.nullable()).max(2),
});
export type PetPhoto = z.input<typeof petPhotoSchema>;

export const sharedPetSchema = z.object({
  kind: z.enum(petKinds),
  name: trimmedText(1, PET_NAME_MAX),
  decoration: z.enum(petDecorations),
  experience: z.number(),
  accepted: z.boolean(),
  creator: z.string(),
  care: z.record(z.string(), z.array(petCareKindSchema)),
  last: z.object({ kind: petCareKindSchema, at: time }).optional(),
  day: z.string().regex(/^\d{4}-\d{2}-\d{2}$/),
  photos: z.array(petPhotoSchema).optional(),
});
export type SharedPet = z.input<typeof sharedPetSchema>;

export const roomSchema = z.object({
  self: z.string(),
  mine: consentSchema,
  peer: consentSchema,
  aiReady: z.boolean(),
  quota: z.object({ used: z.number(), limit: z.number() }),
  busy: z.boolean(),
  error: z.string().optional(),
  chat: z.array(chatMessageSchema),
  search: z.array(chatMessageSchema).optional(),
  memories: z.array(memorySchema),
  tasks: z.array(taskSchema),
  suggestions: z.array(suggestionSchema).optional(),
  pet: sharedPetSchema.optional(),
});
export type Room = z.input<typeof roomSchema>;

// ---- Card game ----

const choice = z.int().min(0).max(3);

export const gameRoundSchema = z.object({
  question: z.string(),
  ownChoice: choice.optional(),
  peerAnswered: z.boolean(),
  revealed: z.object({ mine: choice, peer: choice, match: z.boolean() }).optional(),
});
export type GameRound = z.infer<typeof gameRoundSchema>;

export const gameSchema = z.object({
  id: z.string(),
  phase: z.enum(gamePhases),
  isCreator: z.boolean(),
  at: time,
  expires: time,
  round: z.int().min(0).max(GAME_ROUNDS - 1),
  matches: z.int().min(0).max(GAME_ROUNDS),
  rounds: z.array(gameRoundSchema).length(GAME_ROUNDS),
});
export type Game = z.infer<typeof gameSchema>;
