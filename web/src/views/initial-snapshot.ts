// Until the snapshot module lands: the least that the boot's failure report needs.
export function initialSnapshot(server: string | null): Record<string, unknown> {
  return { server: server ?? '', connected: false, connecting: false, error: '' };
}
