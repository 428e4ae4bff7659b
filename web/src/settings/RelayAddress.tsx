// The relay server address: typed freely, checked by the native side when it is saved.
import type { ControlMessage } from '../control-sender';
import { nativeReconnect, serverChange } from '../relay/builders';
import { PLACEHOLDER_SERVER } from '../relay/snapshot';

export interface RelayAddressProps {
  /** The text in the field; the frame puts the snapshot's `server` back whenever it changes. */
  text: string;
  onText: (text: string) => void;
  /** True while paired or while a pairing request is pending. */
  blocked: boolean;
  send: (message: ControlMessage) => void;
}

export function RelayAddress({ text, onText, blocked, send }: RelayAddressProps) {
  return (
    <div class="relay-address">
      <label>
        联机服务地址
        <input
          type="text"
          aria-label="联机服务地址"
          placeholder={PLACEHOLDER_SERVER}
          spellcheck={false}
          autocomplete="off"
          value={text}
          onInput={(e) => onText(e.currentTarget.value)}
        />
      </label>
      <p class="muted">双方填写同一个服务地址。公网需 HTTPS；局域网调试可使用私有 IP。</p>
      <div class="row">
        {/* Usable while disconnected: a wrong address is what this button mends. */}
        <button type="button" class="primary" disabled={blocked} onClick={() => send(serverChange(text))}>
          保存并连接
        </button>
        <button type="button" onClick={() => send(nativeReconnect())}>
          重新连接
        </button>
      </div>
    </div>
  );
}
