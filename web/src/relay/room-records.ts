// The shared room: chat, memories, icebreaker tasks, AI suggestions and the shared pet.
import { z } from 'zod';
import { textCutTo } from './bounded';
import { relayId, textUpTo, time, trimmedText, uuid } from './fields';
import { gamePhases, petCareKinds, petDecorations, petKinds, taskPhases } from './labels';
import {
  CHAT_TEXT_MAX,
  CODE_MAX,
  GAME_QUESTION_MAX,
  GAME_ROUNDS,
  MEMORY_TEXT_MAX,
  PET_NAME_MAX,
  SUGGESTION_SOURCES_MAX,
  TASK_AGREEMENT_MAX,
  TASK_GOAL_MAX,
  TASK_SHARE_MAX,
  TASK_TURN_TEXT_MAX,
} from './limits';
import { daySchema, profileSchema } from './records';

export const consentSchema = z.object({ chatAI: z.boolean(), tasks: z.boolean() });
export type Consent = z.infer<typeof consentSchema>;

export const chatMessageSchema = z.object({
  id: relayId,
  sender: relayId,
  text: trimmedText(1, CHAT_TEXT_MAX),
  at: time,
  citations: z.array(relayId),
});
export type ChatMessage = z.infer<typeof chatMessageSchema>;

export const memorySchema = z.object({
  id: relayId,
  text: trimmedText(1, MEMORY_TEXT_MAX),
  accepted: z.boolean(),
  creator: relayId,
});
export type Memory = z.infer<typeof memorySchema>;

export const taskSchema = z.object({
  id: relayId,
  mine: z.boolean(),
  phase: z.enum(taskPhases),
  goal: trimmedText(1, TASK_GOAL_MAX),
  at: time,
  // A longer answer is cut: the talk keeps every answer the AI gave.
  turns: z.array(z.object({ role: z.enum(['user', 'assistant']), text: textCutTo(TASK_TURN_TEXT_MAX) })),
  shares: z.array(z.object({ from: relayId, text: textUpTo(TASK_SHARE_MAX) })),
  proposal: z.object({ from: relayId, text: textUpTo(TASK_AGREEMENT_MAX) }).optional(),
  agreement: textUpTo(TASK_AGREEMENT_MAX).optional(),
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
  id: relayId,
  at: time,
  name: textUpTo(PET_NAME_MAX),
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
  creator: relayId,
  care: z.record(relayId, z.array(petCareKindSchema)),
  last: z.object({ kind: petCareKindSchema, at: time }).optional(),
  day: z.string().length(10).regex(/^\d{4}-\d{2}-\d{2}$/),
  photos: z.array(petPhotoSchema).optional(),
});
export type SharedPet = z.input<typeof sharedPetSchema>;

export const roomSchema = z.object({
  self: relayId,
  mine: consentSchema,
  peer: consentSchema,
  aiReady: z.boolean(),
  quota: z.object({ used: z.number(), limit: z.number() }),
  busy: z.boolean(),
  error: textCutTo(CODE_MAX).optional(),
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
  question: textCutTo(GAME_QUESTION_MAX),
  ownChoice: choice.optional(),
  peerAnswered: z.boolean(),
  revealed: z.object({ mine: choice, peer: choice, match: z.boolean() }).optional(),
});
export type GameRound = z.infer<typeof gameRoundSchema>;

export const gameSchema = z.object({
  id: relayId,
  phase: z.enum(gamePhases),
  isCreator: z.boolean(),
  at: time,
  expires: time,
  round: z.int().min(0).max(GAME_ROUNDS - 1),
  matches: z.int().min(0).max(GAME_ROUNDS),
  rounds: z.array(gameRoundSchema).length(GAME_ROUNDS),
});
export type Game = z.infer<typeof gameSchema>;
