// The shell's script API as TypeScript declarations, for editors and for type-checking an app's
// bundle (`checkJs`). docs/script-api.md and docs/modules.md say what each call does.

declare namespace Orvanta {
  type Bytes = Uint8Array | number[];
  type Integer = number | bigint;

  interface Subscription {
    remove(): void;
  }

  // ---- host.ui's tree ----
  type Length = number;
  type Insets = number | [vertical: number, horizontal: number] | [top: number, right: number, bottom: number, left: number];
  type Colour = `#${string}`;
  /** What a child may be besides a node: skipped, so that `cond && node` works. */
  type Skipped = null | undefined | boolean;

  interface NodeCommon {
    /** The accessibility label: what flows and assistive technology find the view by. */
    label?: string;
    /** The accessibility identifier, for flows; a text field keeps its focus across renders by it. */
    id?: string;
    width?: Length;
    height?: Length;
    /** A share of the room left on the main axis of the stack holding it. */
    flex?: number;
    margin?: Insets;
  }
  interface StackNode extends NodeCommon {
    type: "stack";
    children?: Array<Node | Skipped>;
    direction?: "column" | "row";
    align?: "stretch" | "start" | "center" | "end";
    justify?: "start" | "center" | "end" | "space-between";
    spacing?: Length;
    padding?: Insets;
    background?: Colour;
    cornerRadius?: Length;
    borderWidth?: Length;
    borderColor?: Colour;
  }
  interface ScrollNode extends NodeCommon {
    type: "scroll";
    children?: Array<Node | Skipped>;
    padding?: Insets;
    spacing?: Length;
    background?: Colour;
  }
  interface TextNode extends NodeCommon {
    type: "text";
    text: string;
    size?: number;
    weight?: "regular" | "medium" | "semibold" | "bold";
    color?: Colour;
  }
  interface ImageNode extends NodeCommon {
    type: "image";
    /** data:image/png;base64, data:image/jpeg;base64 or a file:// URL inside the data container. */
    uri: string;
    cornerRadius?: Length;
    maxZoom?: number;
    resizeMode?: "cover" | "contain" | "stretch";
  }
  interface ButtonNode extends NodeCommon {
    type: "button";
    title: string;
    onPress?: () => void;
    disabled?: boolean;
    style?: "plain" | "filled";
  }
  interface InputNode extends NodeCommon {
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
  type Node = StackNode | ScrollNode | TextNode | ImageNode | ButtonNode | InputNode;

  interface ScreenOptions {
    title?: string;
  }
  interface UI {
    render(tree: Node, options?: ScreenOptions): Promise<null>;
    push(tree: Node, options?: ScreenOptions): Promise<null>;
    pop(): Promise<null>;
  }

  interface Linking {
    addListener(event: "url", listener: (event: { url: string }) => void): Subscription;
    getInitialURL(): Promise<string | null>;
  }

  // ---- the modules ----
  interface FetchResponse {
    status: number;
    statusText: string;
    headers: Record<string, string>;
    body: Uint8Array;
    url: string;
    redirected: boolean;
  }
  interface FileInfo {
    exists: boolean;
    isDirectory: boolean;
    size: number;
    modificationTime: number;
  }
  interface FileFunctions {
    getDirectories(): Promise<{ documentsDirectory: string; cachesDirectory: string }>;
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
  type SQLiteValue = null | number | bigint | string | Uint8Array;
  type SQLiteRow = Record<string, any>;
  interface FusionAuthEvent {
    type: string;
    token?: string;
    nodeName?: string;
    errorCode?: string;
    innerCode?: string;
  }

  interface Modules {
    DomWebView: { isAvailable(): Promise<boolean> };
    Fetch: {
      request(url: string, method: string, headers?: Record<string, string>, body?: Bytes | null,
              requestId?: string | null): Promise<FetchResponse>;
      cancel(requestId: string): Promise<null>;
    };
    Asset: { resolve(name: string): Promise<string> };
    Constants: {
      getConstants(): Promise<{ appName: string; appVersion: string; sessionId: string;
                                platform: "ios"; statusBarHeight: number }>;
    };
    Crypto: {
      digest(algorithm: "SHA-1" | "SHA-256" | "SHA-384" | "SHA-512", bytes: Bytes): Promise<Uint8Array>;
      randomBytes(count: number): Promise<Uint8Array>;
      randomUUID(): Promise<string>;
    };
    AesCrypto: {
      generateKey(): Promise<Uint8Array>;
      encrypt(key: Bytes, plaintext: Bytes, aad?: Bytes): Promise<Uint8Array>;
      decrypt(key: Bytes, sealed: Bytes, aad?: Bytes): Promise<Uint8Array>;
    };
    Device: {
      getDeviceInfo(): Promise<{ modelName: string; isDevice: boolean; osName: string;
                                 osVersion: string; screenWidth: number; screenHeight: number;
                                 screenScale: number }>;
    };
    DocumentPicker: {
      getDocument(types?: string | string[]): Promise<
          { canceled: true } | { canceled: false; uri: string; name: string; size: number }>;
    };
    FileSystem: FileFunctions;
    FileSystemLegacy: FileFunctions;
    FontLoader: {
      loadFont(family: string, fileUrl: string): Promise<null>;
      isLoaded(family: string): Promise<boolean>;
    };
    FontUtils: { loadedFonts(): Promise<string[]> };
    KeepAwake: {
      activate(tag?: string): Promise<null>;
      deactivate(tag?: string): Promise<null>;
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
      open(name: string): Promise<Integer>;
      execute(handle: Integer, sql: string, params?: SQLiteValue[]): Promise<{ changes: number; lastInsertRowId: Integer }>;
      query(handle: Integer, sql: string, params?: SQLiteValue[]): Promise<SQLiteRow[]>;
      executeTransaction(handle: Integer, statements: Array<{ sql: string; params?: SQLiteValue[] }>): Promise<null>;
      close(handle: Integer): Promise<null>;
    };
    OrvantaAvatar: { pick(): Promise<string | null> };
    OrvantaCrypto: { pbkdf2Sha256(password: Bytes, salt: Bytes, iterations: number): Promise<Uint8Array> };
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
    modules: Modules;
    linking: Linking;
    ui: UI;
    registerApplication(name: string, application: (props: { launchOptions: Record<string, string> | null }) => void): void;
    exit(code?: number): never;
  }

  /** A failed call: `code` names the failure, as docs/script-api.md lists. */
  interface ModuleError extends Error {
    code: string;
  }
}

declare const host: Orvanta.Host;

interface Console {
  log(...items: unknown[]): void;
  info(...items: unknown[]): void;
  warn(...items: unknown[]): void;
  error(...items: unknown[]): void;
  debug(...items: unknown[]): void;
}
declare const console: Console;
declare function setTimeout(callback: (...args: any[]) => void, delay?: number, ...args: any[]): number;
declare function clearTimeout(id: number): void;
declare function setInterval(callback: (...args: any[]) => void, delay?: number, ...args: any[]): number;
declare function clearInterval(id: number): void;
declare function queueMicrotask(callback: () => void): void;
