import { insideShell, invoke } from './shell';

export type ControlMessage = { op: string } & Record<string, unknown>;

/** Hands a control message to the manager page through the native `relay` command. */
export async function sendControl(message: ControlMessage, inside: boolean = insideShell): Promise<void> {
  if (!inside) return;
  await invoke('relay', { command: message });
}
