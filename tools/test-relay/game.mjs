// The card game: an invitation, three rounds answered blind, each revealed
// once both answered, and the count of matches.
import { randomUUID } from 'node:crypto';
import { bool, intIn, refuse, uuid } from './checks.mjs';

export const QUESTION_IDS = ['weekend', 'comfort', 'trip', 'snack', 'rain', 'gift', 'night', 'season', 'photo', 'home', 'hello', 'time'];
const GAME_LIFETIME_MS = 24 * 60 * 60_000;
const OPEN = ['invited', 'playing'];

const gone = () => refuse('ROOM_INVALID');

/** The game as one partner sees it: own answers, the partner's only once revealed. */
export function gameView(game, self) {
  return {
    id: game.id,
    phase: game.phase,
    isCreator: game.creator === self,
    at: game.at,
    expires: game.expires,
    round: game.round,
    matches: game.matches,
    rounds: game.rounds.map((r) => {
      const peerId = Object.keys(r.answers).find((id) => id !== self);
      const view = { question: r.question, peerAnswered: peerId !== undefined };
      if (r.answers[self] !== undefined) view.ownChoice = r.answers[self];
      if (r.revealed) view.revealed = { mine: r.answers[self], peer: r.answers[peerId], match: r.answers[self] === r.answers[peerId] };
      return view;
    }),
  };
}

export function gameOps(ctx) {
  const current = (pair, id) => {
    const game = pair.game;
    if (!game || game.id !== id) gone();
    if (game.expires <= ctx.now()) {
      game.phase = 'cancelled';
      gone();
    }
    return game;
  };
  return {
    'game.create': {
      fields: {},
      run(u, m, pair) {
        if (pair.game && OPEN.includes(pair.game.phase) && pair.game.expires > ctx.now()) gone();
        // Questions in turn, three per game, so each game is predictable.
        const first = (pair.gamesPlayed++ * 3) % QUESTION_IDS.length;
        const rounds = [0, 1, 2].map((i) => ({ question: QUESTION_IDS[(first + i) % QUESTION_IDS.length], answers: {}, revealed: false }));
        const at = ctx.now();
        pair.game = { id: randomUUID(), phase: 'invited', creator: u.id, at, expires: at + GAME_LIFETIME_MS, round: 0, matches: 0, rounds };
      },
    },
    'game.respond': {
      fields: { id: uuid, accept: bool },
      run(u, m, pair) {
        const game = current(pair, m.id);
        if (game.phase !== 'invited' || game.creator === u.id) gone();
        game.phase = m.accept ? 'playing' : 'declined';
      },
    },
    'game.cancel': {
      fields: { id: uuid },
      run(u, m, pair) {
        const game = current(pair, m.id);
        if (!OPEN.includes(game.phase)) gone();
        game.phase = 'cancelled';
      },
    },
    'game.answer': {
      fields: { id: uuid, round: intIn(0, 2), choice: intIn(0, 3) },
      run(u, m, pair, peer) {
        const game = current(pair, m.id);
        if (game.phase !== 'playing' || game.round !== m.round) gone();
        const round = game.rounds[m.round];
        if (round.answers[u.id] !== undefined) gone();
        round.answers[u.id] = m.choice;
        if (round.answers[peer.id] === undefined) return;
        round.revealed = true;
        if (round.answers[peer.id] === m.choice) game.matches += 1;
        if (game.round === 2) game.phase = 'finished';
        else game.round += 1;
      },
    },
  };
}
