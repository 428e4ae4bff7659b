// The letters block of the companion panel: note composer, drawing tab and inbox.
export { LettersBlock, type LettersBlockProps } from './LettersBlock';
export { useLettersState, type LettersDeps, type LettersState, type LettersTab } from './state';
export { drawingDraftKey, noteDraftKey, type DraftScope } from './keys';
export { NOTE_MAX, codePoints, noteMessage, noteSendable, settlement, type Settlement } from './note';
export { inboxOrder, letterDates, replyOffer, unreadCount, type ReplyOffer } from './inbox';
export { readStored, removeStored, writeStored } from './storage';
