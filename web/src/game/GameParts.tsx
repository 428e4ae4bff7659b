// The pieces of the card game: the pair row, the invitation, the question, the result and the reveals.
import { Character } from '../characters';
import type { Profile } from '../relay/records';
import type { Game, GameRound } from '../relay/room-records';
import { GAME_ROUNDS } from '../relay/limits';
import { optionText, questionById, type GameQuestion } from './questions';

type Pair = { profile?: Profile; peerProfile?: Profile };

export function PairRow({ profile, peerProfile }: Pair) {
  return (
    <div class="game-pets">
      <Character profile={profile} />
      <span class="game-heart">♡</span>
      <Character profile={peerProfile} />
    </div>
  );
}

export interface InvitationProps extends Pair {
  isCreator: boolean;
  locked: boolean;
  onCancel: () => void;
  onRespond: (accept: boolean) => void;
}

export function Invitation({ isCreator, locked, onCancel, onRespond, ...pair }: InvitationProps) {
  return (
    <div class="game-invitation">
      <PairRow {...pair} />
      <h3>{isCreator ? '邀请已经送出，等你一起翻牌' : '对方邀你玩一局默契翻牌'}</h3>
      <p>不必同时在线，有空再来。邀请和本局进度保留 24 小时。</p>
      <div class="row">
        {isCreator ? (
          <button type="button" disabled={locked} onClick={onCancel}>
            收回邀请
          </button>
        ) : (
          <>
            <button type="button" class="primary" disabled={locked} onClick={() => onRespond(true)}>
              一起玩
            </button>
            <button type="button" disabled={locked} onClick={() => onRespond(false)}>
              这次先不了
            </button>
          </>
        )}
      </div>
    </div>
  );
}

export interface QuestionBoxProps {
  game: Game;
  question: GameQuestion;
  current: GameRound;
  /** The option picked but not sent yet. */
  choice: number | null;
  locked: boolean;
  onPick: (choice: number) => void;
  onAnswer: () => void;
  onCancel: () => void;
}

export function QuestionBox({ game, question, current, choice, locked, onPick, onAnswer, onCancel }: QuestionBoxProps) {
  const answered = current.ownChoice !== undefined;
  const selected = answered ? current.ownChoice : choice;
  return (
    <div class="game-question">
      <ol class="game-progress" aria-label={`第 ${game.round + 1} 题，共 ${GAME_ROUNDS} 题`}>
        {game.rounds.map((round, i) => (
          <li key={i} class={round.revealed ? 'done' : i === game.round ? 'current' : undefined}>
            {i + 1}
          </li>
        ))}
      </ol>
      <h3>{question.text}</h3>
      <div class="game-options">
        {question.options.map((text, i) => (
          <button
            type="button"
            key={i}
            class={selected === i ? 'selected' : undefined}
            aria-pressed={selected === i}
            disabled={locked || answered}
            onClick={() => onPick(i)}
          >
            {text}
          </button>
        ))}
      </div>
      {answered ? (
        <p class="game-wait" role="status">
          ✉ 你的答案已封好，等对方选完再揭晓。
        </p>
      ) : (
        <>
          <div class="row">
            <button type="button" class="primary" disabled={locked || choice === null} onClick={onAnswer}>
              选好了，等你翻牌
            </button>
          </div>
          <p class="muted">{current.peerAnswered ? '对方已选好，你提交后就会一起揭晓。' : '提交前可以改选；提交后锁定答案。'}</p>
        </>
      )}
      <button type="button" class="text-button" disabled={locked} onClick={onCancel}>
        结束这局
      </button>
    </div>
  );
}

export function Result({ matches, ...pair }: Pair & { matches: number }) {
  return (
    <div class="game-result">
      <PairRow {...pair} />
      <h3>
        这次有 {matches} / {GAME_ROUNDS} 个相同的选择
      </h3>
      <p>{matches === GAME_ROUNDS ? '小小的默契，被我们发现啦。' : '不同答案也没关系，问问对方为什么选它吧。'}</p>
    </div>
  );
}

/** One card per revealed round whose question the table knows, in round order. */
export function Reveals({ rounds }: { rounds: readonly GameRound[] }) {
  const cards = rounds.flatMap((round, i) => {
    const question = questionById(round.question);
    return round.revealed && question ? [{ i, question, revealed: round.revealed }] : [];
  });
  if (cards.length === 0) return null;
  return (
    <div class="game-reveals">
      {cards.map(({ i, question, revealed }) => (
        <article key={i} class={revealed.match ? 'revealed-card match' : 'revealed-card'}>
          <span class="reveal-label">{revealed.match ? '♡ 一样的心意' : '两种小心思'}</span>
          <h4>{question.text}</h4>
          <p>我选：{optionText(question, revealed.mine)}</p>
          <p>对方选：{optionText(question, revealed.peer)}</p>
        </article>
      ))}
    </div>
  );
}
