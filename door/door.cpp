// Door dialogue (main menu, ad editor, ad database, download, help, newsletter).
