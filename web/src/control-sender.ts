import type { TypedControlMessage } from './relay/builders';
import { insideShell, invoke } from './shell';

/** What the pages and the native menu hand to the manager page; made by the builders of relay/operations. */
export type ControlMessage = TypedControlMessage;

/** Hands a control message to the manager page through the native `relay` command. */
export async function sendControl(message: ControlMessage, inside: boolean = insideShell): Promise<void> {
  if (!inside) return;
  await invoke('relay', { command: message });
}
