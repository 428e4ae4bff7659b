// Plain rules about the records that the views apply at start, kept apart from the schemas
// so that a page paints before the schema library has loaded.
import type { Profile } from './records';

/** The `sender` of the AI's chat messages. */
export const ASSISTANT_SENDER = 'assistant';

export function defaultProfile(): Profile {
  return {
    avatar: 'cloud',
    nickname: '小云朵',
    color: 'peach',
    mood: 'normal',
    activity: 'free',
    expires: 0,
    updated: 0,
  };
}

/** Quiet while the profile's own activity is "meeting" or "rest"; no profile is not quiet. */
export function isQuiet(profile: Pick<Profile, 'activity'> | null | undefined): boolean {
  return profile?.activity === 'meeting' || profile?.activity === 'rest';
}

/** Letters wait in the mailbox: kinds starting with "note" or "card", and "drawing". */
export function isLetter(kind: string): boolean {
  return kind.startsWith('note') || kind.startsWith('card') || kind === 'drawing';
}

export function isGesture(kind: string): boolean {
  return !isLetter(kind);
}
