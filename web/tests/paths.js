// The path of each row of the page's list, as the tests name rows by: a loose file's and an image's
// own; a disk's file's or folder's, its image's path, its folders' names and its own, which the
// rows before it and its depth give (a row shows its own name alone).
export const markPaths = (tab) => tab.evaluate(() => {
    for (const top of document.querySelectorAll('#files > li, #disks > li')) {
        top.dataset.path = top.dataset.name;
        const folders = [];
        for (const li of top.querySelectorAll(':scope > ul.files > li')) {
            const depth = Number(li.dataset.depth);
            folders.length = depth - 1;
            li.dataset.path = [top.dataset.name, ...folders, li.dataset.name].join('/');
            folders[depth - 1] = li.dataset.name;
        }
    }
});

export const rowAt = (path) => `li[data-path="${path}"]`;
