// The AI consent fold of the "我们" tab. The boxes always show the room's flags: a change
// only asks the relay, and the box turns once a later state carries the new value.
import { roomPreferences } from '../relay/builders';
import type { RoomView } from './context';

interface ConsentBoxProps {
  checked: boolean;
  disabled: boolean;
  text: string;
  onAsk: (value: boolean) => void;
}

function ConsentBox({ checked, disabled, text, onAsk }: ConsentBoxProps) {
  return (
    <label class="check">
      <input
        type="checkbox"
        checked={checked}
        disabled={disabled}
        onChange={(e) => {
          const box = e.currentTarget;
          const asked = box.checked;
          // Back to the room's value until the relay confirms the change.
          box.checked = checked;
          onAsk(asked);
        }}
      />
      <span>{text}</span>
    </label>
  );
}

export function ConsentFold({ ctx }: { ctx: RoomView }) {
  const { room } = ctx;
  return (
    <details class="room-settings">
      <summary>AI授权与隐私</summary>
      <h3>你来决定，小助手能做什么</h3>
      <p class="muted">
        AI由DeepSeek提供。使用时，所需的授权聊天片段、已确认的共同记忆，或你在任务中的私聊会发送给DeepSeek处理。私人对话不进入群主的普通诊断日志。
      </p>
      <ConsentBox
        checked={room.mine.chatAI}
        disabled={ctx.disabled}
        text="允许AI读取本次配对的共同聊天与已确认记忆"
        onAsk={(value) => ctx.send(roomPreferences(value, room.mine.tasks))}
      />
      <p class="muted">
        对方：{room.peer.chatAI ? '已同意' : '尚未同意'}
        。双方开启才生效；任一方关闭会取消进行中的AI回答。关闭不删除聊天，消息和记忆可分别删除。重新配对需要重新授权。
      </p>
      <ConsentBox
        checked={room.mine.tasks}
        disabled={ctx.disabled}
        text="允许接收破冰任务，并将自己的任务私聊交给DeepSeek处理"
        onAsk={(value) => ctx.send(roomPreferences(room.mine.chatAI, value))}
      />
      <p class="muted">每次仍可接受或婉拒。关闭会结束发给你的待处理任务；AI不会自动转告私聊。任务邀请7天有效，任务记录最多保留14天。</p>
      <p class="muted">
        当前为AI体验额度，每对每天 {room.quota.limit} 次，记忆整理与任务私聊共用。暂未开启收费或自动扣款。调用失败也占一次请求额度，防止反复调用。
      </p>
    </details>
  );
}
