// The limits of the records and operations, as plain numbers: the views size their fields
// by them without loading the schema library, which the schemas then check against.

export const NICKNAME_MAX = 16;
export const DAY_TITLE_MAX = 24;
export const ACTION_TEXT_MAX = 480;
export const CITY_ID_MAX = 32;
export const DRAWING_WIDTH = 512;
export const DRAWING_HEIGHT = 400;
export const STROKES_MAX = 100;
export const STROKE_POINTS_MAX = 1_200;
export const DRAWING_POINTS_MAX = 5_000;
export const DRAWING_TEXT_MAX = 160_000;

export const CHAT_TEXT_MAX = 2_000;
/**
 * The citations of one chat message the client keeps, the first: each is a button of its
 * own under the message. The assistant cites the chat messages its answer drew on, as its
 * suggestions name their sources, of which the relay allows 8; twice that leaves room for an
 * answer that cites more, and 16 buttons still take only four or five lines of a message,
 * less than the chat list's height. With 380,000 of them one message took the panel's web
 * process 4 GB and the pet a minute to show the next hug.
 */
export const CITATIONS_KEPT = 16;
/**
 * The chat messages of a room the client keeps, the newest: as many as the relay stores for
 * a pair. Every publish carries the room to both pages, so a relay that sends more would
 * make every change cost more than the pages can show.
 */
export const CHAT_KEPT = 1_000;
/**
 * The letters of a sync the client keeps, the newest: ten times the 20 that the inbox
 * tells the user the mailbox holds. Every publish carries them to both pages and every
 * new one is acknowledged, so a relay that sends thousands would make every change cost
 * more than the inbox can show; the older ones stay in the relay's mailbox.
 */
export const LETTERS_KEPT = 200;
/**
 * The shared days of a state the client keeps, the newest: ten times the 20 that the
 * days form tells the user are shared. Every publish carries them to both pages, and
 * with 10,000 of them each later change took 130–150 ms to show instead of about 12.
 */
export const DAYS_KEPT = 200;
export const MEMORY_TEXT_MAX = 300;
export const TASK_GOAL_MAX = 500;
export const SUGGESTION_SOURCES_MAX = 8;
export const PET_NAME_MAX = 16;
export const GAME_ROUNDS = 3;

// The room's other lists, each kept to its newest well above what a pair makes: every
// publish carries the whole room to both pages, so a relay that sends tens of thousands
// of items would make every later change cost as much as reading them all again.
/** Ten times the 30 shared memories that the memories block tells the user. */
export const MEMORIES_KEPT = 300;
/** The AI's open suggestions; each one costs a request of the pair's daily allowance. */
export const SUGGESTIONS_KEPT = 100;
/**
 * Icebreaker tasks: each partner invites at most once a day and a task is held 14 days,
 * so a pair has at most 28 invitations and their drafts at once.
 */
export const TASKS_KEPT = 100;
/** One task's private talk with the AI; each turn of mine costs an AI request. */
export const TASK_TURNS_KEPT = 200;
/** One task's texts passed to the other side, each confirmed by its author. */
export const TASK_SHARES_KEPT = 50;
/** Ten times the 12 photos that the album's heading tells the user. */
export const PET_PHOTOS_KEPT = 120;
/**
 * The users whose care of the shared pet today the client keeps: the pet is the pair's, so
 * a relay lists at most the two of them, and the pet section reads just those two (mine and
 * the partner's). A longer map keeps exactly those entries.
 */
export const CARE_USERS_KEPT = 2;
/**
 * The care kinds of one user today the client keeps, the newest: the relay refuses the same
 * care twice a day, so a user's list holds at most the four kinds there are.
 */
export const CARE_KINDS_KEPT = 4;
/**
 * The ids of opened letters and of answered actions that a letters' sync keeps, the newest:
 * ten times the 200 letters that a sync keeps. The relay adds an id as each letter is
 * opened, so a held letter's mark would fall out only after 2,000 more letters were opened
 * within the seven days it lives, while the mailbox holds 20 at a time. Only the marks of
 * held actions are kept after that; nothing shows any other.
 */
export const SYNC_MARKS_KEPT = 2_000;

/**
 * The longest id the client takes from the relay, in UTF-16 code units. Its own ids are UUIDs
 * of 36; the relay's user and pair ids are opaque, and three times that leaves room for any
 * form it might give them. A record whose id is longer is left out.
 */
export const ID_MAX = 128;
/**
 * The longest code the client takes from the relay: a failure's code, the room's last failure,
 * a pairing's end. The table's codes are under 30; a longer one is cut (the table then has no
 * row for it and the general text shows), so the failure is still told.
 */
export const CODE_MAX = 64;
/**
 * The longest trace id or problem number a result carries that the client keeps; a trace id
 * the diagnostics keep is 36. A longer one is left out: a cut one would name nothing.
 */
export const TRACE_ID_MAX = 128;
/**
 * A card game round's question, the id of a row of the question table (under 20). A longer
 * one is cut, so the game stays; the view shows no question it cannot find.
 */
export const GAME_QUESTION_MAX = 64;
/**
 * The short phrase both sides of a pairing request compare. A request with a longer one is
 * left out: a cut phrase is not what the other side was shown whole.
 */
export const PAIR_PHRASE_MAX = 64;
/**
 * One turn of a task's private talk, for the AI's answers, which no box limits: an answer of
 * 8,000 tokens, as many as an AI service gives at most by default, is some 32,000 characters
 * of English and fewer of Chinese. A longer turn is cut to it, so the talk keeps every answer.
 */
export const TASK_TURN_TEXT_MAX = 32_000;
/**
 * The items of one message that may fail their check, in all its lists together, before each
 * list stops at its first failure: as many as the longest list examines (a letters' sync's
 * marks, 4,016), so a flat list reads as before, while lists inside kept items (citations of
 * 2,016 chat messages, turns of 216 tasks) would otherwise multiply what one message costs.
 */
export const FAILURES_PER_MESSAGE = 4_096;

export const SEARCH_QUERY_MAX = 100;
export const TASK_SHARE_MAX = 500;
export const TASK_AGREEMENT_MAX = 300;
