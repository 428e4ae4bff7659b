// One icebreaker task, with what its phase allows: answering an invitation, talking privately
// with the assistant, inviting, passing confirmed texts on and agreeing on a next step.
import { useEffect, useState } from 'preact/hooks';
import { taskAgree, taskClose, taskInvite, taskRespond, taskShare, taskTalk } from '../relay/builders';
import { TASK_AGREEMENT_MAX, TASK_SHARE_MAX, CHAT_TEXT_MAX, TASK_GOAL_MAX } from '../relay/limits';
import type { Task } from '../relay/room-records';
import { ShowMore, useShownPart } from '../panel/shown-part';
import { CHAT_STEP } from './ChatList';
import { ConfirmButton } from './ConfirmButton';
import type { RoomView } from './context';
import { isBlank, mayTalk, taskEnded, taskPhaseLabels } from './rules';
import { shortTimeText } from './time';

/** A turn chosen as the share draft, cut to what the share box holds. */
export const shareDraft = (text: string) => text.slice(0, TASK_SHARE_MAX);

/** Whether the talk that was sent now shows as one of my turns. */
export function talkEchoed(task: Pick<Task, 'turns'>, sentTalk: string): boolean {
  return sentTalk !== '' && task.turns.some((t) => t.role === 'user' && t.text === sentTalk);
}

/** Shares rendered at first and added by each "查看更早的转达". */
export const SHARES_STEP = 20;

/** The last `count` entries in their order, each with its place in the whole list (its key). */
function newest<T>(list: readonly T[], count: number): Array<[T, number]> {
  const start = list.length - count;
  return list.slice(start).map((item, i) => [item, start + i]);
}

export function TaskCard({ task, ctx }: { task: Task; ctx: RoomView }) {
  const { room, disabled } = ctx;
  const [talk, setTalk] = useState('');
  const [goal, setGoal] = useState(task.goal);
  const [share, setShare] = useState('');
  const [nextStep, setNextStep] = useState('');
  const [sentTalk, setSentTalk] = useState('');

  useEffect(() => {
    if (!talkEchoed(task, sentTalk)) return;
    setTalk('');
    setSentTalk('');
  }, [task.turns, sentTalk]);

  const turnsPart = useShownPart(task.turns.length, CHAT_STEP, task.id);
  const sharesPart = useShownPart(task.shares.length, SHARES_STEP, task.id);
  const talking = mayTalk(task);
  const active = task.phase === 'active';
  const sendTalk = () => {
    setSentTalk(talk.trim());
    ctx.send(taskTalk(task.id, talk));
  };

  return (
    <div class="room-task">
      <p class="eyebrow">
        {taskPhaseLabels[task.phase]} · {shortTimeText(task.at)}
      </p>
      <p>
        <strong>确认的任务目标：</strong>
        <bdi>{task.goal}</bdi>
      </p>
      {task.phase === 'pending' && !task.mine && (
        <div class="row">
          <button type="button" class="primary" disabled={disabled} onClick={() => ctx.send(taskRespond(task.id, true))}>
            愿意和小助手聊聊
          </button>
          <button type="button" disabled={disabled} onClick={() => ctx.send(taskRespond(task.id, false))}>
            这次先不聊
          </button>
        </div>
      )}
      {task.phase === 'draft' && task.mine && (
        <>
          <label for={`task-goal-${task.id}`}>发给TA前，确认可以让TA看到的目标</label>
          <textarea
            id={`task-goal-${task.id}`}
            maxLength={TASK_GOAL_MAX}
            value={goal}
            onInput={(e) => setGoal(e.currentTarget.value)}
          />
          <ConfirmButton
            label="确认目标，邀请TA"
            message="这段目标会发给TA，对方可以决定是否接受。确认邀请？"
            context={goal}
            disabled={disabled || !room.peer.tasks || isBlank(goal)}
            onConfirm={() => ctx.send(taskInvite(task.id, goal))}
          />
          {!room.peer.tasks && <p class="muted">TA尚未开启接收破冰任务。</p>}
        </>
      )}
      <h4>我和小助手的私聊</h4>
      <p class="muted">发送后，本次私聊会交给DeepSeek处理。另一方看不到全文；你的草稿和AI回复不会自动转达。</p>
      <div class="room-chat">
        {task.turns.length === 0 ? (
          <p class="muted">{talking ? '从你愿意说的部分开始。' : '接受任务后，才开始私聊。'}</p>
        ) : (
          <>
            <ShowMore part={turnsPart} label="查看更早的消息" />
            {newest(task.turns, turnsPart.count).map(([turn, i]) => (
              <article key={i} class={`room-message ${turn.role === 'user' ? 'mine' : 'assistant'}`}>
                <small>{turn.role === 'user' ? '我' : '小助手 · AI'}</small>
                <p dir="auto">{turn.text}</p>
                {active && (
                  <button type="button" class="text-button" onClick={() => setShare(shareDraft(turn.text))}>
                    选作待转达草稿
                  </button>
                )}
              </article>
            ))}
          </>
        )}
      </div>
      {talking && (
        <>
          <label for={`task-talk-${task.id}`}>只和小助手说</label>
          <textarea
            id={`task-talk-${task.id}`}
            maxLength={CHAT_TEXT_MAX}
            placeholder="可以先说说发生了什么，以及你希望怎样沟通"
            value={talk}
            onInput={(e) => setTalk(e.currentTarget.value)}
          />
          <div class="row">
            <button
              type="button"
              disabled={disabled || room.busy || !room.aiReady || isBlank(talk)}
              onClick={sendTalk}
            >
              和小助手聊聊
            </button>
          </div>
        </>
      )}
      <h4>双方明确转达的话</h4>
      {task.shares.length === 0 ? (
        <p class="muted">还没有转达内容。</p>
      ) : (
        <>
          <ShowMore part={sharesPart} label="查看更早的转达" />
          {newest(task.shares, sharesPart.count).map(([s, i]) => (
            <blockquote key={i}>
              <small>{s.from === room.self ? '我确认转达' : 'TA确认转达'}</small>
              <p dir="auto">{s.text}</p>
            </blockquote>
          ))}
        </>
      )}
      {active && (
        <>
          <label for={`task-share-${task.id}`}>准备转达的具体内容</label>
          <textarea
            id={`task-share-${task.id}`}
            maxLength={TASK_SHARE_MAX}
            placeholder="先编辑，再确认发给另一方"
            value={share}
            onInput={(e) => setShare(e.currentTarget.value)}
          />
          <ConfirmButton
            label="确认转达这段话"
            message="确认把上方这段具体内容转达给另一方？"
            context={share}
            disabled={disabled || isBlank(share)}
            onConfirm={() => ctx.send(taskShare(task.id, share))}
          />
          {task.proposal && (
            <div class="notice">
              待确认的小约定：<bdi>{task.proposal.text}</bdi>
              {task.proposal.from !== room.self && (
                <div class="row">
                  <button
                    type="button"
                    disabled={disabled}
                    onClick={() => ctx.send(taskAgree(task.id, task.proposal!.text))}
                  >
                    我也同意
                  </button>
                </div>
              )}
            </div>
          )}
          <label for={`task-next-${task.id}`}>提议下一步</label>
          <div class="row">
            <input
              id={`task-next-${task.id}`}
              type="text"
              maxLength={TASK_AGREEMENT_MAX}
              placeholder="例如：今晚九点聊十分钟，先听对方说完"
              value={nextStep}
              onInput={(e) => setNextStep(e.currentTarget.value)}
            />
            <button
              type="button"
              disabled={disabled || isBlank(nextStep)}
              onClick={() => ctx.send(taskAgree(task.id, nextStep))}
            >
              请对方确认小约定
            </button>
          </div>
        </>
      )}
      {task.agreement !== undefined && <p class="notice">双方确认：{task.agreement}</p>}
      {!taskEnded(task) && (
        <button type="button" class="text-button" disabled={disabled} onClick={() => ctx.send(taskClose(task.id))}>
          结束这次任务
        </button>
      )}
    </div>
  );
}
