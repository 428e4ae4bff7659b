import { defineConfig } from 'vitest/config';

export default defineConfig({
  base: '/',
  oxc: { jsx: { runtime: 'automatic', importSource: 'preact' } },
  build: {
    outDir: '../dist',
    emptyOutDir: true,
    assetsInlineLimit: 0,
    cssCodeSplit: false,
    modulePreload: false,
    target: 'es2022',
    rollupOptions: {
      output: {
        // Few chunks: every chunk is a request to the page scheme, and a page's imports are
        // found one level at a time. What the views share is one chunk, the schemas another.
        codeSplitting: {
          // A group takes only the modules it names; what they import stays where it is shared.
          includeDependenciesRecursively: false,
          groups: [
            { name: 'schemas', test: /node_modules[\\/]zod[\\/]|src[\\/](relay[\\/](bounded|fields|records|room-records|operations|server-messages)|update[\\/]answers)\.ts$/ },
            { name: 'common', test: /src[\\/]|node_modules[\\/](preact|dequal)[\\/]/, minShareCount: 2 },
          ],
        },
        entryFileNames: 'assets/[name]-[hash].js',
        chunkFileNames: 'assets/[name]-[hash].js',
        assetFileNames: (info) =>
          info.names.some((n) => n.endsWith('.css')) ? 'assets/index-[hash][extname]' : 'assets/[name]-[hash][extname]',
      },
    },
  },
  server: { host: '127.0.0.1', port: 1420, strictPort: true },
  test: {
    environment: 'happy-dom',
    include: ['src/**/*.test.{ts,tsx}'],
    setupFiles: ['src/setup.fixture.ts'],
  },
});
