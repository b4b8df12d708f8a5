;;; eglot_test.el --- Emacs with eglot against torvex --lsp, in batch: the
;;; findings of workspace/ on their lines, an edit that mends one, and go
;;; to definition from an element's grid point into the included file.
;;; Run by editors.sh: emacs --batch -q -l eglot_test.el (site files load the packaged eglot), with TORVEX (the
;;; program) and WORKSPACE (a copy of workspace/) set.
(require 'eglot)
(require 'flymake)
(require 'xref)

(defvar torvex-failures 0)
(defun torvex-check (ok what)
  (princ (format "%s%s\n" (if ok "ok:   " "FAIL: ") what))
  (unless ok (setq torvex-failures (1+ torvex-failures))))

(defun torvex-wait (predicate)
  "Wait up to 20 seconds for PREDICATE, serving the server meanwhile."
  (let ((until (+ (float-time) 20)) (done nil))
    (while (and (not (setq done (funcall predicate))) (< (float-time) until))
      (accept-process-output nil 0.05))
    done))

(define-derived-mode nastran-mode prog-mode "Nastran")
(add-to-list 'auto-mode-alist '("\\.\\(nas\\|bdf\\|dat\\|blk\\|inc\\)\\'" . nastran-mode))
(add-to-list 'eglot-server-programs `(nastran-mode ,(getenv "TORVEX") "--lsp"))
;; Changes go to the server at once, not after an idle pause.
(setq eglot-send-changes-idle-time 0)
(let ((root (file-name-as-directory (getenv "WORKSPACE"))))
  ;; The workspace's root: a folder with a .git folder.
  (make-directory (concat root ".git") t)
  (find-file (concat root "plate.nas"))
  ;; eglot-ensure waits for a command, which batch mode never runs.
  (apply #'eglot (eglot--guess-contact))
  (torvex-wait (lambda () (eglot-current-server)))
  (torvex-check (eglot-current-server) "eglot connected")
  (flymake-mode 1)
  (defun torvex-codes-on (line)
    (mapconcat (lambda (d)
                 (let ((text (flymake-diagnostic-text d)))
                   (if (string-match "\\[?\\([A-Z][0-9][0-9][0-9]\\)" text)
                       (match-string 1 text) text)))
               (seq-filter (lambda (d)
                             (= line (line-number-at-pos (flymake-diagnostic-beg d))))
                           (flymake-diagnostics))
               ","))
  (defun torvex-flymake-texts ()
    (mapconcat #'flymake-diagnostic-text (flymake-diagnostics) " | "))
  ;; plate.nas line 6: CQUAD4 10 names grid 9, which nothing defines.
  (torvex-check (torvex-wait (lambda () (string-match-p "U001\\|ID 9" (torvex-codes-on 6))))
                (format "U001 on plate.nas line 6: %s" (torvex-flymake-texts)))
  ;; Mend it: grid 9 becomes 4.
  (goto-char (point-min))
  (forward-line 5)
  (move-to-column 48)
  (delete-char 1)
  (insert "4")
  (eglot--signal-textDocument/didChange)
  (torvex-check (torvex-wait (lambda () (string= "" (torvex-codes-on 6))))
                (format "the U001 is gone after the edit: %s" (torvex-flymake-texts)))
  ;; Go to definition on G2 = 2 (column 33 of line 6).
  (goto-char (point-min))
  (forward-line 5)
  (move-to-column 32)
  (let* ((identifier (xref-backend-identifier-at-point 'eglot))
         (items (xref-backend-definitions 'eglot identifier))
         (marker (and items (xref-location-marker (xref-item-location (car items))))))
    (torvex-check items "a definition came back")
    (when marker
      (with-current-buffer (marker-buffer marker)
        (goto-char marker)
        (torvex-check (and (string-suffix-p "inc/grids.inc" (buffer-file-name))
                           (= 3 (line-number-at-pos)))
                      (format "landed on %s line %d, the GRID 2 line of inc/grids.inc"
                              (buffer-file-name) (line-number-at-pos)))
        (torvex-check (looking-at "GRID    2") "the line is GRID 2"))))
  ;; shutdown, then exit: the server ends by itself, with status 0
  ;; (eglot-shutdown would kill it at once after exit).
  (let* ((server (eglot-current-server))
         (process (jsonrpc--process server)))
    (setf (eglot--shutdown-requested server) t)
    (torvex-check (null (jsonrpc-request server :shutdown nil :timeout 20))
                  "shutdown answered")
    (jsonrpc-notify server :exit nil)
    (torvex-wait (lambda () (not (process-live-p process))))
    (torvex-check (and (not (process-live-p process)) (= 0 (process-exit-status process)))
                  (format "the server ended with status %s" (process-exit-status process)))))
(kill-emacs (if (= torvex-failures 0) 0 1))
