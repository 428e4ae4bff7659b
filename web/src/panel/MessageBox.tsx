// One box for the last failure or, when there is none, the last success.

export function MessageBox({ error, notice }: { error?: string; notice?: string }) {
  if (error) {
    return (
      <div class="error" role="alert">
        {error}
      </div>
    );
  }
  if (notice) {
    return (
      <div class="notice" role="status">
        {notice}
      </div>
    );
  }
  return null;
}
