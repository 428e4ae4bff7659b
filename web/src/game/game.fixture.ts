// For tests: a game under way at its first round, no answer given yet.
import type { Game } from '../relay/room-records';

export const GAME_ID = '7d3c1f2e-0a4b-4c5d-8e6f-7a8b9c0d1e2f';

export function game(fields: Partial<Game> = {}): Game {
  return {
    id: GAME_ID,
    phase: 'playing',
    isCreator: true,
    at: 1,
    expires: 2,
    round: 0,
    matches: 0,
    rounds: [
      { question: 'weekend', peerAnswered: false },
      { question: 'comfort', peerAnswered: false },
      { question: 'trip', peerAnswered: false },
    ],
    ...fields,
  };
}
