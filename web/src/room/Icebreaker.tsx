// The icebreaker fold of the chat tab: starts tasks, lists them and shows one. It opens by
// itself while the partner's invitation waits.
import { useResetOn } from '../common/reset-on';
import { aiAssist, taskCreate } from '../relay/builders';
import { TASK_GOAL_MAX } from '../relay/limits';
import type { RoomView } from './context';
import { invitationPending, isBlank, shownTask, taskPhaseLabels } from './rules';
import { TaskCard } from './TaskCard';

export function Icebreaker({ ctx }: { ctx: RoomView }) {
  const { room, view, update } = ctx;
  const invited = invitationPending(room.tasks);
  // Follows the invitation when it comes and goes; the user opens and closes it otherwise.
  const [open, setOpen] = useResetOn(String(invited), () => invited);
  const task = shownTask(room.tasks, view.selectedTask);

  return (
    <details class="room-icebreaker" open={open} onToggle={(e) => setOpen(e.currentTarget.open)}>
      <summary>让小助手帮忙破冰</summary>
      <h3>派小家伙跑一趟</h3>
      <button type="button" disabled={!ctx.aiAvailable} onClick={() => ctx.send(aiAssist('recall'))}>
        找一段共同回忆，帮我开口
      </button>
      <p class="muted">
        先和AI理清想法，再确认邀请。对方接受后可以单独聊；只有本人确认转达的话才会送到另一方。每人每天最多发出一次邀请。
      </p>
      <label for="room-task-goal">这次想解决什么？</label>
      <textarea
        id="room-task-goal"
        maxLength={TASK_GOAL_MAX}
        placeholder="例如：我想重新开口，但不知道怎么表达歉意"
        value={view.taskGoal}
        onInput={(e) => update({ taskGoal: e.currentTarget.value })}
      />
      <div class="row">
        <button
          type="button"
          class="primary"
          disabled={ctx.disabled || isBlank(view.taskGoal)}
          onClick={() => ctx.send(taskCreate(view.taskGoal))}
        >
          准备一个任务
        </button>
      </div>
      {room.tasks.length > 0 && (
        <div class="room-task-list">
          {room.tasks.map((t) => (
            <button
              key={t.id}
              type="button"
              class={t.id === task?.id ? 'selected' : undefined}
              onClick={() => update({ selectedTask: t.id })}
            >
              {t.mine ? '我的委托' : 'TA的邀请'} · {taskPhaseLabels[t.phase]}
            </button>
          ))}
        </div>
      )}
      {task && <TaskCard key={task.id} task={task} ctx={ctx} />}
    </details>
  );
}
