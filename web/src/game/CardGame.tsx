// 默契翻牌: a three-question matching game for the pair. The relay runs the game; this view
// shows it as the snapshot brings it and sends one message per press.
import type { ControlMessage } from '../control-sender';
import { useResetOn } from '../common/reset-on';
import type { PanelDeps } from '../panel/deps';
import { handOff, useRelayWait } from '../panel/relay-wait';
import { gameAnswer, gameCancel, gameCreate, gameRespond } from '../relay/builders';
import type { Snapshot } from '../relay/snapshot';
import { Invitation, QuestionBox, Result, Reveals } from './GameParts';
import { questionById } from './questions';
import './game.css';

/** The snapshot parts the game reads; the room panel renders it again only when one changes. */
export const cardGameReads = ['game', 'connected', 'error', 'profile', 'peerProfile'] as const satisfies ReadonlyArray<keyof Snapshot>;

export interface CardGameProps {
  snapshot: Pick<Snapshot, (typeof cardGameReads)[number]>;
  /** The control sender; a returned promise that rejects means the hand-off failed. */
  send: (message: ControlMessage) => void | PromiseLike<unknown>;
  profileName: string;
  deps: PanelDeps;
}

/** Phases after which a new game may be asked for. */
const endedPhases: ReadonlySet<string> = new Set(['finished', 'declined', 'cancelled']);

export function CardGame({ snapshot, send }: CardGameProps) {
  const game = snapshot.game;
  // Each answer, success or refusal, arrives as a changed game or a failure text.
  const wait = useRelayWait(snapshot, (s) => s.game);
  // A new game or a new round starts with nothing picked.
  const [choice, setChoice] = useResetOn<number | null>(JSON.stringify([game?.id ?? null, game?.round ?? null]), () => null);
  const locked = !snapshot.connected || wait.busy;
  const pair = { profile: snapshot.profile, peerProfile: snapshot.peerProfile };

  const dispatch = (message: ControlMessage) => {
    handOff(send, message, wait.start());
  };

  const current = game?.phase === 'playing' ? game.rounds[game.round] : undefined;
  const question = current ? questionById(current.question) : undefined;

  return (
    <section id="games" class="card match-game">
      <div class="section-heading">
        <h2>一起玩 · 默契翻牌</h2>
        <span>每局 3 题</span>
      </div>
      <p class="muted">各自选一个答案，两个人都选完才揭晓。不同的选择，也是认识对方的小机会。</p>
      {game?.phase === 'invited' && (
        <Invitation
          {...pair}
          isCreator={game.isCreator}
          locked={locked}
          onCancel={() => dispatch(gameCancel(game.id))}
          onRespond={(accept) => dispatch(gameRespond(game.id, accept))}
        />
      )}
      {game && current && question && (
        <QuestionBox
          game={game}
          question={question}
          current={current}
          choice={choice}
          locked={locked}
          onPick={setChoice}
          onAnswer={() => {
            if (choice !== null) dispatch(gameAnswer(game.id, game.round, choice));
          }}
          onCancel={() => dispatch(gameCancel(game.id))}
        />
      )}
      {game?.phase === 'finished' && <Result {...pair} matches={game.matches} />}
      {game && <Reveals rounds={game.rounds} />}
      {game?.phase === 'declined' && <p class="muted">这次先不玩，换个时间再来。</p>}
      {game?.phase === 'cancelled' && <p class="muted">这局已结束，想玩时再开一局。</p>}
      {(!game || endedPhases.has(game.phase)) && (
        <div class="row game-create">
          <button type="button" class="primary" disabled={locked} onClick={() => dispatch(gameCreate())}>
            {game ? '再邀请一局' : '邀请对方一起玩'}
          </button>
        </div>
      )}
    </section>
  );
}
