// What a bundle run by the Orvanta shell finds besides the web platform's globals: `host`, with
// the app's screen (`host.ui`), its links (`host.linking`) and the native modules
// (`host.modules`). Reference it from a bundle's sources (`/// <reference path=".../orvanta.d.ts" />`
// or `"types"` in a tsconfig) and type-check with `tsc --noEmit`; `checkJs` checks plain
// JavaScript the same way. The web platform's globals (`console`, timers, `TextEncoder`, `fetch`,
// `URL`, `crypto`, ...) are TypeScript's worker library: `"lib": ["ES2022", "WebWorker"]`, not
// `"DOM"`, since there is no document or window.

declare namespace Orvanta {
  // ---------------------------------------------------------------------------------------------
  // The screen: a tree of plain objects.

  /** `"#RRGGBB"`. */
  type Color = string;
  /** A number, `[vertical, horizontal]` or `[top, right, bottom, left]`, in points. */
  type Insets = number | [number, number] | [number, number, number, number];
  /** Children that are `null`, `undefined`, `true` or `false` are skipped, so `cond && node` works. */
  type Child = Node | null | undefined | boolean;

  interface NodeBase {
    /** The accessibility label: what flows find the node by. */
    label?: string;
    /** The accessibility identifier, for flows' `id` selectors. */
    id?: string;
    width?: number;
    height?: number;
    /** A share of the room left on the main axis of the stack that holds the node. */
    flex?: number;
    margin?: Insets;
  }

  interface StackNode extends NodeBase {
    type: "stack";
    children?: Child[];
    direction?: "column" | "row";
    align?: "stretch" | "start" | "center" | "end";
    justify?: "start" | "center" | "end" | "space-between";
    spacing?: number;
    padding?: Insets;
    background?: Color;
    cornerRadius?: number;
    borderWidth?: number;
    borderColor?: Color;
  }

  interface TextNode extends NodeBase {
    type: "text";
    text: string;
    /** Points; 17 without. */
    size?: number;
    weight?: "regular" | "medium" | "semibold" | "bold";
    color?: Color;
  }

  interface ImageNode extends NodeBase {
    type: "image";
    /** A `data:image/png;base64,` or `data:image/jpeg;base64,` URL, a `file://` URL inside the
     * data container, or an `https://` or `http://` URL fetched after the render. */
    uri: string;
    cornerRadius?: number;
    /** Above 1, the person may pinch and drag the picture. */
    maxZoom?: number;
    resizeMode?: "cover" | "contain" | "stretch";
  }

  interface ButtonNode extends NodeBase {
    type: "button";
    title: string;
    onPress?: () => void;
    disabled?: boolean;
    style?: "filled" | "plain";
  }

  interface ScrollNode extends NodeBase {
    type: "scroll";
    children?: Child[];
    padding?: Insets;
    spacing?: number;
    background?: Color;
  }

  interface InputNode extends NodeBase {
    type: "input";
    value?: string;
    placeholder?: string;
    secure?: boolean;
    keyboard?: "default" | "number" | "phone" | "email";
    returnKey?: "done" | "next" | "send";
    maxLength?: number;
    onChangeText?: (text: string) => void;
    onSubmit?: (text: string) => void;
  }

  type Node = StackNode | TextNode | ImageNode | ButtonNode | ScrollNode | InputNode;

  interface UI {
    /** Replaces what the top screen shows; resolves once the screen shows it. A tree that is not
     * valid rejects with `ERR_UI_INVALID_TREE`, and the screen stays as it was. */
    render(tree: Node, options?: { title?: string }): Promise<null>;
    /** Pushes a screen with the platform's navigation bar; resolves once the transition is done.
     * `onBack` runs once the screen has left the stack (the person's back button, or `pop`), so
     * the next `render` is known to land on the screen below. */
    push(tree: Node, options?: { title?: string; onBack?: () => void }): Promise<null>;
    /** Goes back one screen; the last one cannot be popped (`ERR_UI_NAVIGATION`). */
    pop(): Promise<null>;
  }

  // ---------------------------------------------------------------------------------------------
  // Links, the application and modules.

  interface Subscription {
    remove(): void;
  }

  interface Linking {
    addListener(event: "url", listener: (event: { url: string }) => void): Subscription;
    /** The URL the app was launched with, or null. */
    getInitialURL(): Promise<string | null>;
  }

  interface LaunchProps {
    /** The launch options: `url` when launched to open one, and a flow's launch arguments. */
    launchOptions: Record<string, string> | null;
  }

  /** A failed module call: `code` from the module's table (`ERR_SQLITE`, `ERR_PBKDF2`, ...) or
   * `"<domain>:<code>"` for a platform error. */
  interface ModuleError extends Error {
    code: string;
  }

  type Bytes = Uint8Array | number[];
  /** A SQLite parameter or column: integers beyond 2^53 as BigInt, blobs as Uint8Array. */
  type SQLValue = number | bigint | string | Uint8Array | boolean | null;
  /** A row by column name: numbers, BigInt beyond 2^53, strings, Uint8Array blobs, null. */
  type SQLRow = Record<string, any>;
  type SQLResult = { changes: number; lastInsertRowId: number | bigint };

  interface FileInfo {
    exists: boolean;
    isDirectory: boolean;
    size: number;
    modificationTime: number | null;
  }

  interface FileSystemFunctions {
    readAsString(path: string): Promise<string>;
    readAsBytes(path: string): Promise<Uint8Array>;
    writeAsString(path: string, text: string): Promise<null>;
    writeAsBytes(path: string, bytes: Bytes): Promise<null>;
    getInfo(path: string): Promise<FileInfo>;
    delete(path: string, options?: { idempotent?: boolean }): Promise<null>;
    makeDirectory(path: string, options?: { intermediates?: boolean }): Promise<null>;
    list(path: string): Promise<string[]>;
    copy(from: string, to: string): Promise<null>;
    move(from: string, to: string): Promise<null>;
  }

  interface FusionAuthEvent {
    type:
      | "tokenAuthSuccess"
      | "tokenAuthFailure"
      | "authEvent"
      | "verifySuccess"
      | "halfwayVerifySuccess"
      | "verifyFailed"
      | "verifyInterrupt"
      | "templateFinish"
      | string;
    token?: string;
    nodeName?: string;
    errorCode?: string;
    innerCode?: string;
  }

  interface Modules {
    DomWebView: { isAvailable(): Promise<boolean> };
    Fetch: {
      request(
        url: string,
        method: string,
        headers?: Record<string, string> | null,
        body?: Bytes | null,
        requestId?: string | null,
      ): Promise<{
        status: number;
        statusText: string;
        headers: Record<string, string>;
        body: Uint8Array;
        url: string;
        redirected: boolean;
      }>;
      cancel(requestId: string): Promise<null>;
    };
    Asset: { resolve(name: string): Promise<string> };
    Constants: {
      getConstants(): Promise<{
        appName: string;
        appVersion: string;
        sessionId: string;
        platform: "ios";
        statusBarHeight: number;
      }>;
    };
    Crypto: {
      digest(algorithm: "SHA-1" | "SHA-256" | "SHA-384" | "SHA-512", data: Bytes): Promise<Uint8Array>;
      randomBytes(count: number): Promise<Uint8Array>;
      randomUUID(): Promise<string>;
    };
    AesCrypto: {
      generateKey(): Promise<Uint8Array>;
      /** nonce (12) ‖ ciphertext ‖ tag (16). */
      encrypt(key: Bytes, plaintext: Bytes, additionalData?: Bytes | null): Promise<Uint8Array>;
      decrypt(key: Bytes, sealed: Bytes, additionalData?: Bytes | null): Promise<Uint8Array>;
    };
    Device: {
      getDeviceInfo(): Promise<{
        modelName: string;
        isDevice: false;
        osName: string;
        osVersion: string;
        screenWidth: number;
        screenHeight: number;
        screenScale: number;
      }>;
    };
    DocumentPicker: {
      getDocument(
        types?: string | string[] | null,
      ): Promise<{ canceled: true } | { canceled: false; uri: string; name: string; size: number }>;
    };
    FileSystem: FileSystemFunctions & {
      getDirectories(): Promise<{ documentsDirectory: string; cachesDirectory: string }>;
    };
    FileSystemLegacy: FileSystemFunctions & {
      getDirectories(): Promise<{ documentsDirectory: string; cachesDirectory: string }>;
    };
    FontLoader: {
      loadFont(family: string, fileUrl: string): Promise<null>;
      isLoaded(family: string): Promise<boolean>;
    };
    FontUtils: { loadedFonts(): Promise<string[]> };
    KeepAwake: {
      activate(tag?: string | null): Promise<null>;
      deactivate(tag?: string | null): Promise<null>;
      isActive(): Promise<boolean>;
    };
    SecureStore: {
      setItem(key: string, value: string): Promise<null>;
      getItem(key: string): Promise<string | null>;
      deleteItem(key: string): Promise<null>;
    };
    Sharing: {
      isAvailable(): Promise<boolean>;
      share(uri: string, options?: { mimeType?: string; UTI?: string; dialogTitle?: string }): Promise<null>;
    };
    SMS: {
      isAvailable(): Promise<boolean>;
      send(addresses: string[], message: string, options?: Record<string, unknown>): Promise<never>;
    };
    SQLite: {
      /** A database file in the container's `SQLite/` folder; gives its handle. */
      open(name: string): Promise<number>;
      execute(handle: number, sql: string, params?: SQLValue[]): Promise<SQLResult>;
      query(handle: number, sql: string, params?: SQLValue[]): Promise<SQLRow[]>;
      executeTransaction(
        handle: number,
        statements: { sql: string; params?: SQLValue[] }[],
      ): Promise<SQLResult>;
      /** One statement, prepared once and run for each list of parameters, all or nothing. */
      executeMany(handle: number, sql: string, rows: (SQLValue[] | null)[]): Promise<SQLResult>;
      close(handle: number): Promise<null>;
      /** The synchronous forms block the script for the statement; a failure throws. */
      executeSync(handle: number, sql: string, params?: SQLValue[]): SQLResult;
      querySync(handle: number, sql: string, params?: SQLValue[]): SQLRow[];
      executeTransactionSync(handle: number, statements: { sql: string; params?: SQLValue[] }[]): SQLResult;
      executeManySync(handle: number, sql: string, rows: (SQLValue[] | null)[]): SQLResult;
    };
    OrvantaAvatar: {
      /** A `data:image/jpeg;base64,` URL of at most 256 × 256 pixels, or null when the person cancels. */
      pick(): Promise<string | null>;
    };
    OrvantaCrypto: {
      /** The 32-byte PBKDF2-HMAC-SHA256 key; iterations from 1 to 2147483647. */
      pbkdf2Sha256(password: Bytes, salt: Bytes, iterations: number): Promise<Uint8Array>;
    };
    OrvantaFusionAuth: {
      initialize(schemeCode: string, authToken: string): Promise<null>;
      start(templateId: string): Promise<null>;
      updateToken(authToken: string): Promise<null>;
      continueScene(success: boolean): Promise<null>;
      stop(templateId: string): Promise<null>;
      destroy(): Promise<null>;
      addListener(event: "onEvent", listener: (event: FusionAuthEvent) => void): Subscription;
    };
  }

  interface Host {
    /** `start` runs once the app launches; a promise it returns is awaited, and what escapes it
     * ends the run. */
    registerApplication(name: "main", start: (props: LaunchProps) => void | Promise<void>): void;
    readonly modules: Modules;
    readonly linking: Linking;
    readonly ui: UI;
    /** Ends the process with the status. */
    exit(code?: number): never;
  }
}

declare const host: Orvanta.Host;
